/*
 * Answers the stored device id, or makes a new one and stores it in the background; an empty
 * stored text counts as none.
 */
#include "src/core/services/device_id_service.h"

#include "platform/async/fire_and_forget.h"
#include "platform/storage/preference_store.h"

#include <QUuid>

namespace orvanta {

DeviceIdService::DeviceIdService(std::shared_ptr<PreferenceStore> preferences)
    : m_preferences(std::move(preferences))
{}

QString DeviceIdService::getDeviceId()
{
    const QString key = QStringLiteral("device_id");
    const std::optional<QString> stored = m_preferences->getString(key);
    if (stored && !stored->isEmpty()) {
        return *stored;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The lambda takes the store, key and id as parameters, not captures, so the coroutine holds
    // its own copies after this call has returned.
    fireAndForget(
        [](std::shared_ptr<PreferenceStore> store, QString k, QString v) -> QCoro::Task<> {
            co_await store->setString(k, v);
        }(m_preferences, key, id));
    return id;
}

} // namespace orvanta
