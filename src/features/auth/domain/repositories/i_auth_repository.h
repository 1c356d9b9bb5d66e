#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace orvanta {

// Sign-in and the cloud's current user, as the use cases see them.
class IAuthRepository {
public:
    virtual ~IAuthRepository() = default;

    virtual QCoro::Task<> login(QString email, QString password) = 0;
    virtual QCoro::Task<bool> loginWithSavedToken() = 0;
    virtual QCoro::Task<> logout() = 0;
    virtual std::optional<QString> getCurrentUserEmail() const = 0;
    virtual std::optional<QString> getCurrentUserUid() const = 0;
};

} // namespace orvanta
