/*
 * Joins two sources: live requests go to the capture data source, and the remembered choices go to
 * the preference store. Raw application maps become entities here, with their field types checked.
 * The target application and the capture area are stored as JSON text, the path of the last
 * preview as plain text. For all three a load gives no value until something has been saved.
 */
#include "src/features/image_processing/external_source_capture/data/repositories/external_source_capture_repository_impl.h"

#include "platform/storage/preference_store.h"
#include "src/core/utils/require_json_map.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace orvanta {

namespace {

// A missing or null field gives a null string and is no error, but a field of another type throws,
// so a number is never turned into text.
QString optionalText(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (value.isNull()) {
        return QString();
    }
    if (value.typeId() != QMetaType::QString) {
        throw FormatException(QStringLiteral("Running application: \"%1\" holds %2")
                                  .arg(key, jsonTypeName(value))
                                  .toStdString());
    }
    return value.toString();
}

// The entity is filled by position: the display name first, then the id. An application that lacks
// either one is still listed, with an empty text.
RunningAppEntity mapToRunningAppEntity(const QVariantMap& map)
{
    return RunningAppEntity{optionalText(map, QStringLiteral("displayName")),
                            optionalText(map, QStringLiteral("id"))};
}

// The stored JSON object under `key`, or none when the key is absent.
std::optional<QVariantMap> readStoredObject(const PreferenceStore& preferences, const char* key)
{
    const std::optional<QString> text = preferences.getString(QString::fromLatin1(key));
    if (!text) {
        return std::nullopt;
    }
    // Only an absent key means that nothing is stored. Text that does not parse, an empty one
    // included, throws instead of passing for a missing value.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw FormatException((QStringLiteral("Stored ") + QString::fromLatin1(key) +
                               QStringLiteral(" is not JSON: ") + error.errorString())
                                  .toStdString());
    }
    // Valid JSON need not be an object: [1] gets past the parse check above, so the shape is left
    // to requireJsonMap.
    return requireJsonMap(document.toVariant());
}

// Compact output keeps the stored value on one line.
QString jsonText(const QVariantMap& map)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact));
}

} // namespace

ExternalSourceCaptureRepositoryImpl::ExternalSourceCaptureRepositoryImpl(
    std::shared_ptr<IExternalSourceCaptureDataSource> dataSource,
    std::shared_ptr<PreferenceStore> preferences)
    : m_dataSource(std::move(dataSource))
    , m_preferences(std::move(preferences))
{}

// Keeps the order and number of the data source's entries. One field of a wrong type fails the
// whole list.
QCoro::Task<QList<RunningAppEntity>> ExternalSourceCaptureRepositoryImpl::listRunningApps()
{
    const QList<QVariantMap> maps = co_await m_dataSource->listRunningApps();
    QList<RunningAppEntity> apps;
    apps.reserve(maps.size());
    for (const QVariantMap& map : maps) {
        apps.append(mapToRunningAppEntity(map));
    }
    co_return apps;
}

QCoro::Task<bool> ExternalSourceCaptureRepositoryImpl::hasScreenCapturePermission()
{
    co_return co_await m_dataSource->hasScreenCapturePermission();
}

QCoro::Task<> ExternalSourceCaptureRepositoryImpl::openScreenCaptureSettings()
{
    co_await m_dataSource->openScreenCaptureSettings();
}

QCoro::Task<> ExternalSourceCaptureRepositoryImpl::activateApp()
{
    co_await m_dataSource->activateApp();
}

QCoro::Task<std::optional<QByteArray>>
ExternalSourceCaptureRepositoryImpl::captureWindowPng(TargetAppEntity target)
{
    // Only the id goes to the channel; the rest of the target plays no part in the capture.
    co_return co_await m_dataSource->captureWindowPng(target.id);
}

// The store is read without waiting, but errors of the stored text still surface only when the
// task is awaited, as this is a coroutine.
QCoro::Task<std::optional<TargetAppEntity>> ExternalSourceCaptureRepositoryImpl::loadTargetApp()
{
    const std::optional<QVariantMap> json = readStoredObject(*m_preferences, kTargetAppKey);
    if (!json) {
        co_return std::nullopt;
    }
    co_return TargetAppEntity::fromJson(*json);
}

QCoro::Task<> ExternalSourceCaptureRepositoryImpl::saveTargetApp(TargetAppEntity target)
{
    // The text is built before the await, so the store is handed a finished value.
    const QString text = jsonText(target.toJson());
    co_await m_preferences->setString(QString::fromLatin1(kTargetAppKey), text);
}

QCoro::Task<std::optional<CaptureAreaEntity>> ExternalSourceCaptureRepositoryImpl::loadCaptureArea()
{
    const std::optional<QVariantMap> json = readStoredObject(*m_preferences, kCaptureAreaKey);
    if (!json) {
        co_return std::nullopt;
    }
    co_return CaptureAreaEntity::fromJson(*json);
}

QCoro::Task<> ExternalSourceCaptureRepositoryImpl::saveCaptureArea(CaptureAreaEntity area)
{
    // The area writes its own JSON text instead of going through jsonText; loadCaptureArea must be
    // able to read it back through readStoredObject.
    const QString text = area.toJsonText();
    co_await m_preferences->setString(QString::fromLatin1(kCaptureAreaKey), text);
}

QCoro::Task<std::optional<QString>> ExternalSourceCaptureRepositoryImpl::loadLastPreviewPngPath()
{
    // The path is returned as stored. Whether a file is still there is for the caller to check.
    co_return m_preferences->getString(QString::fromLatin1(kLastPngPathKey));
}

QCoro::Task<> ExternalSourceCaptureRepositoryImpl::saveLastPreviewPngPath(QString path)
{
    co_await m_preferences->setString(QString::fromLatin1(kLastPngPathKey), path);
}

} // namespace orvanta
