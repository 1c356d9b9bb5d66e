#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <exception>
#include <optional>

namespace orvanta {

class HttpException;

// Turns any failure that reaches a screen into the French text the user reads. Knows the
// practice server's failures, the HTTP client's failures and everything else. When the
// administration switch "show HTTP error details" is on, the texts carry the server's own
// message or a block of HTTP debug information. Stateless; never throws.
class ErrorDisplayHelper {
public:
    static QString getErrorMessage(std::exception_ptr error);
    static QString getErrorMessage(const std::exception& error);
    // A text given as the failure comes back unchanged.
    static QString getErrorMessage(const QString& text);

    // The French text of a server error code with the server's message.
    static QString messageForCode(const QString& code, const QString& serverMessage,
                                  bool showDetails);
    // The short French name of an HTTP status.
    static QString statusText(std::optional<int> statusCode);
    // The lines of HTTP debug information appended to a text when the switch is on.
    static QString httpDebugInformation(const HttpException& error);
    // An answer's bytes as text: UTF-8, or ISO 8859-1 when they are not valid UTF-8.
    static QString decodeBody(const QByteArray& bytes);

private:
    static QString httpMessage(const HttpException& error, bool showDetails);
    static QString badResponseMessage(const HttpException& error, bool showDetails);
    static bool showHttpErrorDetails();
};

} // namespace orvanta
