/*
 * Holds the process-wide store in a function-local static slot: the first request that finds it
 * empty builds the keychain store, and later ones share that same object.
 */
#include "platform/storage/secure_store.h"

#include "platform/storage/secure_store_keychain.h"

namespace orvanta {

namespace {
std::shared_ptr<SecureStore>& defaultSlot()
{
    static std::shared_ptr<SecureStore> store;
    return store;
}
} // namespace

std::shared_ptr<SecureStore> SecureStore::defaultStore()
{
    if (!defaultSlot()) {
        defaultSlot() = std::make_shared<KeychainSecureStore>();
    }
    return defaultSlot();
}

void SecureStore::setDefaultStore(std::shared_ptr<SecureStore> store)
{
    defaultSlot() = std::move(store);
}

} // namespace orvanta
