#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace orvanta {

// Sign-in against the cloud back end, with the token kept in the secure credential store.
class IAuthDataSource {
public:
    virtual ~IAuthDataSource() = default;

    // Cloud sign-in with e-mail and password; the signed-in user's ID token is then stored under
    // "firebase_token". Sign-in errors reach the caller unchanged.
    virtual QCoro::Task<> login(QString email, QString password) = 0;
    // The cloud's custom-token sign-in with the stored token: false when none is stored or the
    // sign-in fails. A failure to read the store reaches the caller.
    virtual QCoro::Task<bool> loginWithSavedToken() = 0;
    // Cloud sign-out, then the stored token is deleted; a failure of either reaches the caller.
    virtual QCoro::Task<> logout() = 0;
    // The cloud's current user, none when nobody is signed in.
    virtual std::optional<QString> getCurrentUserEmail() const = 0;
    virtual std::optional<QString> getCurrentUserUid() const = 0;
};

} // namespace orvanta
