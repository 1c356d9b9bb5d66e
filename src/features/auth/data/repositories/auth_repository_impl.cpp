/*
 * Forwards each operation to the data source and lets results and errors through unchanged. The
 * coroutines first copy the shared pointer into their own frame, which keeps the data source alive
 * while they are suspended, even if the repository is destroyed. The two getters finish within the
 * call and need no copy.
 */
#include "src/features/auth/data/repositories/auth_repository_impl.h"

#include "src/features/auth/data/datasources/i_auth_data_source.h"

namespace orvanta {

AuthRepositoryImpl::AuthRepositoryImpl(std::shared_ptr<IAuthDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{}

QCoro::Task<> AuthRepositoryImpl::login(QString email, QString password)
{
    const std::shared_ptr<IAuthDataSource> dataSource = m_dataSource;
    co_await dataSource->login(std::move(email), std::move(password));
}

QCoro::Task<bool> AuthRepositoryImpl::loginWithSavedToken()
{
    const std::shared_ptr<IAuthDataSource> dataSource = m_dataSource;
    co_return co_await dataSource->loginWithSavedToken();
}

QCoro::Task<> AuthRepositoryImpl::logout()
{
    const std::shared_ptr<IAuthDataSource> dataSource = m_dataSource;
    co_await dataSource->logout();
}

std::optional<QString> AuthRepositoryImpl::getCurrentUserEmail() const
{
    return m_dataSource->getCurrentUserEmail();
}

std::optional<QString> AuthRepositoryImpl::getCurrentUserUid() const
{
    return m_dataSource->getCurrentUserUid();
}

} // namespace orvanta
