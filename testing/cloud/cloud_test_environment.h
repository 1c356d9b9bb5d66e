#pragma once

#include "platform/storage/secure_store_in_memory.h"
#include "testing/cloud/fake_cloud.h"

#include <memory>

namespace orvanta::testing {

// A fake cloud on 127.0.0.1 with the configuration pointing at it, an in-memory secure store
// as the process-wide store, and the cloud back end initialised from that configuration.
// Destroying it resets the cloud singletons and the default store.
class CloudTestEnvironment {
public:
    CloudTestEnvironment();
    ~CloudTestEnvironment();
    CloudTestEnvironment(const CloudTestEnvironment&) = delete;
    CloudTestEnvironment& operator=(const CloudTestEnvironment&) = delete;

    FakeCloud& cloud() { return *m_cloud; }
    const std::shared_ptr<InMemorySecureStore>& store() const { return m_store; }

    // (Re)initialises the cloud back end from the current configuration, as a start of the
    // application does: the singletons start anew and the session kept in the store returns.
    void restart();

    // Adds an account and signs it in; throws when the sign-in fails.
    void signIn(const FakeCloudAccount& account);

private:
    std::unique_ptr<FakeCloud> m_cloud;
    std::shared_ptr<InMemorySecureStore> m_store;
};

} // namespace orvanta::testing
