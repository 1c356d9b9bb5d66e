#pragma once

#include "src/features/auth/data/datasources/i_auth_data_source.h"

#include <functional>
#include <memory>

namespace orvanta {

class CloudAuth;
class SecureStore;

// Sign-in over the cloud back end's authentication; the token of an e-mail sign-in is kept
// under "firebase_token" in the secure credential store, never anywhere else.
class AuthDataSourceImpl : public IAuthDataSource {
public:
    static constexpr const char* kTokenKey = "firebase_token";

    // Answers the cloud authentication to use at the moment of each call.
    using CloudAuthProvider = std::function<CloudAuth*()>;

    explicit AuthDataSourceImpl(std::shared_ptr<SecureStore> secureStore,
                                CloudAuthProvider cloudAuth = {});

    QCoro::Task<> login(QString email, QString password) override;
    QCoro::Task<bool> loginWithSavedToken() override;
    QCoro::Task<> logout() override;
    std::optional<QString> getCurrentUserEmail() const override;
    std::optional<QString> getCurrentUserUid() const override;

private:
    std::shared_ptr<SecureStore> m_secureStore;
    CloudAuthProvider m_cloudAuth;
};

} // namespace orvanta
