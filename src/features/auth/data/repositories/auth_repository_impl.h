/*
 * Declares the repository that puts a data source behind the interface used by the use cases.
 */
#pragma once

#include "src/features/auth/domain/repositories/i_auth_repository.h"

#include <memory>

namespace orvanta {

class IAuthDataSource;

// Hands every operation to the data source.
class AuthRepositoryImpl : public IAuthRepository {
public:
    explicit AuthRepositoryImpl(std::shared_ptr<IAuthDataSource> dataSource);

    QCoro::Task<> login(QString email, QString password) override;
    QCoro::Task<bool> loginWithSavedToken() override;
    QCoro::Task<> logout() override;
    std::optional<QString> getCurrentUserEmail() const override;
    std::optional<QString> getCurrentUserUid() const override;

private:
    // Must not be null, as the methods call it without a check. Shared, so that a running
    // coroutine can hold it too.
    std::shared_ptr<IAuthDataSource> m_dataSource;
};

} // namespace orvanta
