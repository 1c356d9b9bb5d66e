/*
 * Gives the three gateway entities their JSON map, their text form and their hash. The hashes go
 * with the defaulted equality of the header: entities that compare equal must hash equal, so a
 * field may be left out or simplified in a hash but nothing may be added that equality ignores.
 */
#include "src/features/gateway/domain/entities/gateway_entities.h"

#include "src/features/api_server/data/models/json_field_reader.h"
#include "src/features/patient/domain/entities/patient_entity.h"

namespace orvanta {

QVariantMap GatewayInfoEntity::toJson() const
{
    return {{QStringLiteral("cameraName"), optionalToJson(cameraName)},
            {QStringLiteral("gatewayName"), gatewayName}};
}

QString GatewayInfoEntity::toString() const
{
    return QStringLiteral("GatewayInfoEntity(cameraName: ") + optionalToString(cameraName) +
           QStringLiteral(", gatewayName: ") + gatewayName + QStringLiteral(")");
}

QVariantMap CameraFileEntity::toJson() const
{
    return {{QStringLiteral("fullPath"), fullPath},
            {QStringLiteral("size"), size},
            {QStringLiteral("mimeType"), optionalToJson(mimeType)},
            {QStringLiteral("date"), isoDateTimeWithMilliseconds(date)}};
}

QString CameraFileEntity::toString() const
{
    return QStringLiteral("CameraFileEntity(fullPath: ") + fullPath + QStringLiteral(", size: ") +
           QString::number(size) + QStringLiteral(", mimeType: ") + optionalToString(mimeType) +
           QStringLiteral(", date: ") + isoDateTimeWithMilliseconds(date) + QStringLiteral(")");
}

QVariantMap LogFileEntity::toJson() const
{
    return {{QStringLiteral("fileName"), fileName},
            {QStringLiteral("content"), content},
            {QStringLiteral("lastModified"), isoDateTimeWithMilliseconds(lastModified)}};
}

QString LogFileEntity::toString() const
{
    // The whole log content goes into the text, so its length grows with the file.
    return QStringLiteral("LogFileEntity(fileName: ") + fileName + QStringLiteral(", content: ") +
           content + QStringLiteral(", lastModified: ") +
           isoDateTimeWithMilliseconds(lastModified) + QStringLiteral(")");
}

size_t qHash(const GatewayInfoEntity& entity, size_t seed)
{
    // has_value() is hashed beside the name, so an absent camera name and an empty one give
    // different inputs although value_or() turns both into an empty text.
    return qHashMulti(seed, entity.cameraName.has_value(), entity.cameraName.value_or(QString()),
                      entity.gatewayName);
}

size_t qHash(const CameraFileEntity& entity, size_t seed)
{
    // The date enters as its instant in milliseconds because QDateTime equality compares instants:
    // the same moment expressed in two time zones is equal and so must hash alike.
    return qHashMulti(seed, entity.fullPath, entity.size, entity.mimeType.value_or(QString()),
                      entity.date.toMSecsSinceEpoch());
}

size_t qHash(const LogFileEntity& entity, size_t seed)
{
    return qHashMulti(seed, entity.fileName, entity.content,
                      entity.lastModified.toMSecsSinceEpoch());
}

} // namespace orvanta
