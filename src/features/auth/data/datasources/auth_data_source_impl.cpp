/*
 * Signs in and out through the cloud authentication and looks after the token kept in the secure
 * store. All token access uses one key: login() writes it, loginWithSavedToken() reads it and
 * logout() removes it. The cloud object is asked for again at each step through the provider, so
 * no pointer to it is held across a suspension of these coroutines.
 */
#include "src/features/auth/data/datasources/auth_data_source_impl.h"

#include "platform/cloud/cloud_auth.h"
#include "platform/storage/secure_store.h"

namespace orvanta {

namespace {
QString tokenKey()
{
    return QString::fromLatin1(AuthDataSourceImpl::kTokenKey);
}
} // namespace

// Without a provider, calls go to the one CloudAuth::instance answers; a provider passed in
// replaces it entirely.
AuthDataSourceImpl::AuthDataSourceImpl(std::shared_ptr<SecureStore> secureStore,
                                       CloudAuthProvider cloudAuth)
    : m_secureStore(std::move(secureStore))
    , m_cloudAuth(cloudAuth ? std::move(cloudAuth) : CloudAuthProvider(&CloudAuth::instance))
{}

QCoro::Task<> AuthDataSourceImpl::login(QString email, QString password)
{
    // The frame keeps what it needs: the data source may go away while a call is under way.
    const std::shared_ptr<SecureStore> store = m_secureStore;
    const CloudAuthProvider cloudAuth = m_cloudAuth;

    co_await cloudAuth()->signInWithEmailAndPassword(email, password);
    // With no current user there is no token to fetch, so the call completes without an error and
    // stores nothing.
    if (!cloudAuth()->currentUser()) {
        co_return;
    }
    const std::optional<QString> token = co_await cloudAuth()->getIdToken(false);
    if (token) {
        co_await store->write(tokenKey(), *token);
    }
}

QCoro::Task<bool> AuthDataSourceImpl::loginWithSavedToken()
{
    const std::shared_ptr<SecureStore> store = m_secureStore;
    const CloudAuthProvider cloudAuth = m_cloudAuth;

    // Stays outside the try block, so a failure to read the store reaches the caller, while a
    // failed sign-in only answers false.
    const std::optional<QString> token = co_await store->read(tokenKey());
    if (!token) {
        co_return false;
    }
    try {
        co_await cloudAuth()->signInWithCustomToken(*token);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<> AuthDataSourceImpl::logout()
{
    const std::shared_ptr<SecureStore> store = m_secureStore;
    const CloudAuthProvider cloudAuth = m_cloudAuth;

    // The order matters on failure: when the sign-out throws, the removal is not reached and the
    // token stays stored.
    co_await cloudAuth()->signOut();
    co_await store->remove(tokenKey());
}

// Asks the cloud on every call and caches nothing, so the answer follows each sign-in and
// sign-out.
std::optional<QString> AuthDataSourceImpl::getCurrentUserEmail() const
{
    const std::optional<CloudUser> user = m_cloudAuth()->currentUser();
    if (!user) {
        return std::nullopt;
    }
    return user->email;
}

std::optional<QString> AuthDataSourceImpl::getCurrentUserUid() const
{
    const std::optional<CloudUser> user = m_cloudAuth()->currentUser();
    if (!user) {
        return std::nullopt;
    }
    return user->uid;
}

} // namespace orvanta
