#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace orvanta {

// A read, write or delete of the secure credential store that did not succeed (no Secret
// Service reachable, access refused, ...). The text never holds the stored value.
class SecureStoreException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The secure credential store: small secrets (tokens) kept by key, never in a file in the clear.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    // The value under key, or none when nothing is stored there.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;

    // The process-wide store: the system keychain with its default options, unless a test has
    // put another one in its place.
    static std::shared_ptr<SecureStore> defaultStore();
    // Replaces the process-wide store; null goes back to the system keychain.
    static void setDefaultStore(std::shared_ptr<SecureStore> store);
};

} // namespace orvanta
