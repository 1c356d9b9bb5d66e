/*
 * Converts a capture area to a variant map, two text forms and a hash, and reads it back from a
 * map. Both text forms send their numbers through one helper, so they show the same digits.
 * Reading checks each key before the entity is returned, so a bad map never yields a half-filled
 * area.
 */
#include "src/features/image_processing/external_source_capture/domain/entities/capture_area_entity.h"

#include "src/core/utils/require_json_map.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace orvanta {

namespace {

double requireNumber(const QVariantMap& json, const QString& key)
{
    // A missing key gives an invalid QVariant, which lands in the default case and throws just as
    // a text or a bool does.
    const QVariant value = json.value(key);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toDouble();
    default:
        throw FormatException(QStringLiteral("CaptureAreaEntity: \"%1\" holds %2")
                                  .arg(key, jsonTypeName(value))
                                  .toStdString());
    }
}

QString jsonNumber(double value)
{
    // A JSON document writes the shortest text that reads back as the same double.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The number had to be wrapped in an array to form a document; dropping the first and last
    // byte turns [0.25] into 0.25.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

QVariantMap CaptureAreaEntity::toJson() const
{
    return {{QStringLiteral("x"), x},
            {QStringLiteral("y"), y},
            {QStringLiteral("w"), w},
            {QStringLiteral("h"), h}};
}

CaptureAreaEntity CaptureAreaEntity::fromJson(const QVariantMap& json)
{
    return CaptureAreaEntity{
        requireNumber(json, QStringLiteral("x")), requireNumber(json, QStringLiteral("y")),
        requireNumber(json, QStringLiteral("w")), requireNumber(json, QStringLiteral("h"))};
}

QString CaptureAreaEntity::toJsonText() const
{
    return QStringLiteral("{\"x\":%1,\"y\":%2,\"w\":%3,\"h\":%4}")
        .arg(jsonNumber(x), jsonNumber(y), jsonNumber(w), jsonNumber(h));
}

QString CaptureAreaEntity::toString() const
{
    return QStringLiteral("CaptureAreaEntity(x: %1, y: %2, w: %3, h: %4)")
        .arg(jsonNumber(x), jsonNumber(y), jsonNumber(w), jsonNumber(h));
}

size_t qHash(const CaptureAreaEntity& area, size_t seed)
{
    // Covers the same four fields as operator==, so equal areas hash alike.
    return qHashMulti(seed, area.x, area.y, area.w, area.h);
}

} // namespace orvanta
