/*
 * Converts a gateway error body between its JSON map and the entity. Reading is strict: every type
 * is checked before the value is used, and the first mismatch throws, so no half-filled entity is
 * returned. Writing yields a map that reading accepts again.
 */
#include "src/features/gateway/domain/entities/error_details_entity.h"

#include "src/core/utils/require_json_map.h"

namespace orvanta {

ErrorDetailsEntity ErrorDetailsEntity::fromJson(const QVariantMap& json)
{
    const QVariant message = json.value(QStringLiteral("message"));
    // A missing key gives an invalid QVariant, so it fails this check just like a number would; an
    // empty text passes.
    if (message.typeId() != QMetaType::QString) {
        throw FormatException(
            QStringLiteral("ErrorDetailsEntity: \"message\" must be a text, got %1")
                .arg(jsonTypeName(message))
                .toStdString());
    }
    ErrorDetailsEntity entity;
    entity.message = message.toString();

    const QVariant trace = json.value(QStringLiteral("stackTrace"));
    // A missing or null trace leaves stackTrace unset, while an empty list sets it to an empty
    // list.
    if (trace.isValid() && !trace.isNull()) {
        // Both list types must pass: a map holding plain variants has a QVariantList, but toJson()
        // stores a QStringList.
        if (trace.typeId() != QMetaType::QVariantList && trace.typeId() != QMetaType::QStringList) {
            throw FormatException(
                QStringLiteral("ErrorDetailsEntity: \"stackTrace\" must be a list, got %1")
                    .arg(jsonTypeName(trace))
                    .toStdString());
        }
        QStringList lines;
        for (const QVariant& line : trace.toList()) {
            if (line.typeId() != QMetaType::QString) {
                throw FormatException(
                    QStringLiteral("ErrorDetailsEntity: \"stackTrace\" holds a %1, not a text")
                        .arg(jsonTypeName(line))
                        .toStdString());
            }
            lines.append(line.toString());
        }
        entity.stackTrace = lines;
    }
    return entity;
}

QVariantMap ErrorDetailsEntity::toJson() const
{
    QVariantMap json;
    json.insert(QStringLiteral("message"), message);
    // The key is written even without a trace, holding an invalid QVariant that fromJson() reads
    // as absent.
    json.insert(QStringLiteral("stackTrace"), stackTrace ? QVariant(*stackTrace) : QVariant());
    return json;
}

QString ErrorDetailsEntity::toString() const
{
    const QString trace =
        stackTrace
            ? QStringLiteral("[") + stackTrace->join(QStringLiteral(", ")) + QStringLiteral("]")
            : QStringLiteral("null");
    return QStringLiteral("ErrorDetailsEntity(message: ") + message +
           QStringLiteral(", stackTrace: ") + trace + QStringLiteral(")");
}

} // namespace orvanta
