#pragma once

#include <QString>

#include <exception>

namespace orvanta {

// The French text of a failed sign-in.
class AuthErrorUtility {
public:
    // A cloud sign-in error by its code; any other failure as "Une erreur est survenue." and
    // its own text.
    static QString getErrorMessage(std::exception_ptr error);
    static QString getErrorMessage(const std::exception& error);
    // The text of a cloud sign-in error code and message; an empty message counts as absent.
    static QString messageForCode(const QString& code, const QString& message);
    // The French sentence, without its full stop, for a cloud sign-in error code outside the
    // table above; a general one for a code nobody knows.
    static QString frenchSentenceForCode(const QString& code);
    // True when the failure is about the e-mail address or the account it names, so that the
    // user fixes the e-mail; false when it is about the password and when it is about neither
    // (the network, the service, a refusal that does not say which of the two is wrong).
    static bool concernsTheEmail(std::exception_ptr error);
};

} // namespace orvanta
