/*
 * Maps the settings entity to separate boolean entries in a key-value store and back. Loading
 * reads synchronously inside the coroutine, while saving awaits one write after another through
 * writeSwitch(), which turns a refused write into an exception.
 */
#include "src/features/user_settings/data/repositories/user_settings_repository_impl.h"

#include "platform/storage/preference_store.h"

#include <stdexcept>

namespace orvanta {

namespace {
// Store and key are taken by value, so the coroutine owns them while it is suspended.
QCoro::Task<> writeSwitch(std::shared_ptr<PreferenceStore> store, QString key, bool value)
{
    const bool written = co_await store->setBool(key, value);
    if (!written) {
        throw std::runtime_error("Could not write the user setting " + key.toStdString());
    }
}
} // namespace

UserSettingsRepositoryImpl::UserSettingsRepositoryImpl(
    std::shared_ptr<PreferenceStore> preferenceStore)
    : m_preferenceStore(std::move(preferenceStore))
{}

QCoro::Task<UserSettingsEntity> UserSettingsRepositoryImpl::load()
{
    const auto read = [this](const char* key) {
        return m_preferenceStore->getBool(QString::fromLatin1(key)).value_or(false);
    };
    UserSettingsEntity settings;
    settings.showHttpErrorDetails = read(kShowHttpErrorDetailsKey);
    settings.showTestsMenu = read(kShowTestsMenuKey);
    settings.showAdditionalInfos = read(kShowAdditionalInfosKey);
    settings.showLegacyImport = read(kShowLegacyImportKey);
    co_return settings;
}

// Writes in a fixed order and stops at the first failure: if the second write fails, the first
// stays stored and the last two are not attempted.
QCoro::Task<> UserSettingsRepositoryImpl::save(UserSettingsEntity settings)
{
    // A local share keeps the store alive across the awaits and spares the later steps any access
    // to this object.
    const auto store = m_preferenceStore;
    co_await writeSwitch(store, QString::fromLatin1(kShowHttpErrorDetailsKey),
                         settings.showHttpErrorDetails);
    co_await writeSwitch(store, QString::fromLatin1(kShowTestsMenuKey), settings.showTestsMenu);
    co_await writeSwitch(store, QString::fromLatin1(kShowAdditionalInfosKey),
                         settings.showAdditionalInfos);
    co_await writeSwitch(store, QString::fromLatin1(kShowLegacyImportKey),
                         settings.showLegacyImport);
}

} // namespace orvanta
