/*
 * Converts the gateway's JSON answers to and from value types. Each fromJson wraps the map in a
 * JsonFieldReader given the model's name, and either returns a complete model or throws, so a
 * caller gets no half-read record. toJson writes the same keys that fromJson reads. The qHash
 * overloads agree with the defaulted equality, which lets the models serve as keys in a QHash or
 * QSet.
 */
#include "src/features/gateway/data/models/gateway_models.h"

#include "src/core/utils/iso_date_time.h"
#include "src/features/api_server/data/models/json_field_reader.h"
#include "src/features/api_server/data/models/model_type_exception.h"
#include "src/features/patient/domain/entities/patient_entity.h"

namespace orvanta {

GatewayInfoModel GatewayInfoModel::fromJson(const QVariantMap& json)
{
    const JsonFieldReader reader(json, QStringLiteral("GatewayInfoModel"));
    GatewayInfoModel model;
    model.cameraName = reader.optionalString(QStringLiteral("cameraName"));
    model.gatewayName = reader.requireString(QStringLiteral("gatewayName"));
    return model;
}

QVariantMap GatewayInfoModel::toJson() const
{
    return {{QStringLiteral("cameraName"), optionalToJson(cameraName)},
            {QStringLiteral("gatewayName"), gatewayName}};
}

QString GatewayInfoModel::toString() const
{
    return QStringLiteral("GatewayInfoModel(cameraName: ") + optionalToString(cameraName) +
           QStringLiteral(", gatewayName: ") + gatewayName + QStringLiteral(")");
}

CameraFileModel CameraFileModel::fromJson(const QVariantMap& json)
{
    const JsonFieldReader reader(json, QStringLiteral("CameraFileModel"));
    CameraFileModel model;
    model.fullPath = reader.requireString(QStringLiteral("fullPath"));
    model.size = reader.requireInt(QStringLiteral("size"));
    model.mimeType = reader.optionalString(QStringLiteral("mimeType"));
    model.timestamp = reader.requireInt(QStringLiteral("timestamp"));
    return model;
}

QVariantMap CameraFileModel::toJson() const
{
    // FiledCameraFilesStore writes this map to disk and reads it back with fromJson, so renaming a
    // required key, even on both sides, makes load() drop the entries saved before.
    return {{QStringLiteral("fullPath"), fullPath},
            {QStringLiteral("size"), size},
            {QStringLiteral("mimeType"), optionalToJson(mimeType)},
            {QStringLiteral("timestamp"), timestamp}};
}

QString CameraFileModel::toString() const
{
    return QStringLiteral("CameraFileModel(fullPath: ") + fullPath + QStringLiteral(", size: ") +
           QString::number(size) + QStringLiteral(", mimeType: ") + optionalToString(mimeType) +
           QStringLiteral(", timestamp: ") + QString::number(timestamp) + QStringLiteral(")");
}

LogFileModel LogFileModel::fromJson(const QVariantMap& json)
{
    const JsonFieldReader reader(json, QStringLiteral("LogFileModel"));
    LogFileModel model;
    model.fileName = reader.requireString(QStringLiteral("fileName"));
    model.content = reader.requireString(QStringLiteral("content"));
    const QString lastModified = reader.requireString(QStringLiteral("lastModified"));
    const std::optional<QDateTime> parsed = parseIsoDateTime(lastModified);
    // The offending text is quoted in the exception, so the message shows what the gateway sent.
    if (!parsed) {
        throw ModelTypeException(QStringLiteral("LogFileModel: key \"lastModified\" is not an "
                                                "ISO 8601 date and time: \"") +
                                 lastModified + QStringLiteral("\""));
    }
    model.lastModified = *parsed;
    return model;
}

QVariantMap LogFileModel::toJson() const
{
    // QDateTime holds nothing finer than a millisecond, so this text loses no part of the time.
    return {{QStringLiteral("fileName"), fileName},
            {QStringLiteral("content"), content},
            {QStringLiteral("lastModified"), isoDateTimeWithMilliseconds(lastModified)}};
}

QString LogFileModel::toString() const
{
    // The whole log content goes into this text, so its length grows with the file's.
    return QStringLiteral("LogFileModel(fileName: ") + fileName + QStringLiteral(", content: ") +
           content + QStringLiteral(", lastModified: ") +
           isoDateTimeWithMilliseconds(lastModified) + QStringLiteral(")");
}

size_t qHash(const GatewayInfoModel& model, size_t seed)
{
    // has_value() is hashed too, so a missing camera name and an empty one, which compare unequal,
    // also feed the hash differently.
    return qHashMulti(seed, model.cameraName.has_value(), model.cameraName.value_or(QString()),
                      model.gatewayName);
}

size_t qHash(const CameraFileModel& model, size_t seed)
{
    // A missing type and an empty one hash alike here. They still compare unequal, so a set keeps
    // both and only pays an extra comparison.
    return qHashMulti(seed, model.fullPath, model.size, model.mimeType.value_or(QString()),
                      model.timestamp);
}

size_t qHash(const LogFileModel& model, size_t seed)
{
    // QDateTime compares by instant: 12:00 UTC equals 13:00 at UTC+1. Hashing the milliseconds
    // since the epoch gives both the same value, as equal keys need.
    return qHashMulti(seed, model.fileName, model.content, model.lastModified.toMSecsSinceEpoch());
}

} // namespace orvanta
