#pragma once

#include "platform/storage/secure_store.h"

namespace orvanta {

// The secure credential store on the system keychain (the Secret Service, through QtKeychain).
// When no keychain is reachable every operation fails; nothing is ever written elsewhere.
class KeychainSecureStore : public SecureStore {
public:
    static constexpr const char* defaultServiceName = "com.orvanta.app";

    // How long an operation waits for the keychain before it fails.
    static constexpr int defaultTimeoutMs = 15000;

    explicit KeychainSecureStore(QString serviceName = QString::fromLatin1(defaultServiceName),
                                 int timeoutMs = defaultTimeoutMs);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    const QString& serviceName() const { return m_serviceName; }

private:
    QString m_serviceName;
    int m_timeoutMs = defaultTimeoutMs;
};

} // namespace orvanta
