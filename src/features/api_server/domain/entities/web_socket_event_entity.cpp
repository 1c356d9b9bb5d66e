/*
 * Converts pushed events between JSON maps, entities and text. One table ties each event type to
 * its wire text and its display name, and the conversions in both directions search it.
 * WebSocketEventEntity::fromJson fills a local entity field by field and lets exceptions through,
 * so a caller gets a whole event or none; toJson writes the same keys back.
 */
#include "src/features/api_server/domain/entities/web_socket_event_entity.h"

#include "src/features/api_server/data/models/json_field_reader.h"

#include <array>
#include <utility>

namespace orvanta {

namespace {
struct TypeName {
    WebSocketEventType type;
    const char* wire;
    const char* name;
};
// A new event type needs a row here and a larger array size. Without the row fromString does not
// recognise its wire text, and entry answers with the first row.
constexpr std::array<TypeName, 8> kTypes{{
    {WebSocketEventType::PatientCreated, "patient_created", "patientCreated"},
    {WebSocketEventType::PatientUpdated, "patient_updated", "patientUpdated"},
    {WebSocketEventType::PatientDeleted, "patient_deleted", "patientDeleted"},
    {WebSocketEventType::PatientOpened, "patient_opened", "patientOpened"},
    {WebSocketEventType::PatientClosed, "patient_closed", "patientClosed"},
    {WebSocketEventType::MediaUploaded, "media_uploaded", "mediaUploaded"},
    {WebSocketEventType::MediaUpdated, "media_updated", "mediaUpdated"},
    {WebSocketEventType::MediaDeleted, "media_deleted", "mediaDeleted"},
}};

const TypeName& entry(WebSocketEventType type)
{
    for (const TypeName& name : kTypes) {
        if (name.type == type) {
            return name;
        }
    }
    // Reached only by a value that has no row; it then reads as patient_created. The eight
    // enumerators each have one.
    return kTypes[0];
}
} // namespace

QString textForm(WebSocketEventType type)
{
    return QStringLiteral("WebSocketEventType.") + QLatin1String(entry(type).name);
}

UnknownWebSocketEventTypeException::UnknownWebSocketEventTypeException(const QString& text)
    : std::invalid_argument((QStringLiteral("Unknown WebSocketEventType: ") + text).toStdString())
{}

// Turns the empty result of fromString into an exception: "media_deleted" gives MediaDeleted,
// while "Media_Deleted" throws.
WebSocketEventType WebSocketEventTypeConverter::fromJson(const QString& text)
{
    if (const auto type = fromString(text)) {
        return *type;
    }
    throw UnknownWebSocketEventTypeException(text);
}

QString WebSocketEventTypeConverter::toJson(WebSocketEventType type)
{
    return QLatin1String(entry(type).wire);
}

// Compares the whole text exactly, row by row, and reports an unknown one as an empty optional,
// for callers that do not want an exception.
std::optional<WebSocketEventType> WebSocketEventTypeConverter::fromString(const QString& text)
{
    for (const TypeName& name : kTypes) {
        if (text == QLatin1String(name.wire)) {
            return name.type;
        }
    }
    return std::nullopt;
}

WebSocketEventEntity WebSocketEventEntity::fromJson(const QVariantMap& json)
{
    const JsonFieldReader reader(json, QStringLiteral("WebSocketEventEntity"));
    WebSocketEventEntity event;
    // The type comes first, so an unknown one throws before any patient or media is parsed.
    event.type =
        WebSocketEventTypeConverter::fromJson(reader.requireString(QStringLiteral("type")));
    event.userId = reader.requireString(QStringLiteral("userId"));
    event.eventId = reader.optionalString(QStringLiteral("eventId"));
    // Presence is not checked against the type: a patient_created event without a patient is still
    // returned here, so users of the entity must test the optionals before reading them.
    if (const auto patient = reader.optionalObject(QStringLiteral("patient"))) {
        event.patient = PatientModel::fromJson(*patient);
    }
    if (const auto media = reader.optionalObject(QStringLiteral("media"))) {
        event.media = MediaModel::fromJson(*media);
    }
    event.mediaId = reader.optionalString(QStringLiteral("mediaId"));
    event.deviceId = reader.optionalString(QStringLiteral("deviceId"));
    return event;
}

QVariantMap WebSocketEventEntity::toJson() const
{
    // All seven keys are written whatever the event holds; an absent patient or media becomes a
    // null value, not a missing key.
    return QVariantMap{
        {QStringLiteral("type"), WebSocketEventTypeConverter::toJson(type)},
        {QStringLiteral("userId"), userId},
        {QStringLiteral("eventId"), optionalToJson(eventId)},
        {QStringLiteral("patient"),
         patient ? QVariant(patient->toJson()) : QVariant::fromValue(nullptr)},
        {QStringLiteral("media"), media ? QVariant(media->toJson()) : QVariant::fromValue(nullptr)},
        {QStringLiteral("mediaId"), optionalToJson(mediaId)},
        {QStringLiteral("deviceId"), optionalToJson(deviceId)}};
}

QString WebSocketEventEntity::toString() const
{
    return QStringLiteral("WebSocketEventEntity(type: ") + textForm(type) +
           QStringLiteral(", userId: ") + userId + QStringLiteral(", eventId: ") +
           optionalToString(eventId) + QStringLiteral(", patient: ") +
           (patient ? patient->toString() : QStringLiteral("null")) + QStringLiteral(", media: ") +
           (media ? media->toString() : QStringLiteral("null")) + QStringLiteral(", mediaId: ") +
           optionalToString(mediaId) + QStringLiteral(", deviceId: ") + optionalToString(deviceId) +
           QStringLiteral(")");
}

} // namespace orvanta
