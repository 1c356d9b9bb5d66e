/*
 * Converts the target application to and from a variant map and gives it a text form and a hash.
 * Both fields must already be strings when read; no other type is converted.
 */
#include "src/features/image_processing/external_source_capture/domain/entities/target_app_entity.h"

#include "src/core/utils/require_json_map.h"

namespace orvanta {

namespace {
QString requireText(const QVariantMap& json, const QString& key)
{
    const QVariant value = json.value(key);
    // A missing key is an invalid QVariant and is refused like a number, while an empty string
    // passes.
    if (value.typeId() != QMetaType::QString) {
        throw FormatException(QStringLiteral("TargetAppEntity: \"%1\" holds %2")
                                  .arg(key, jsonTypeName(value))
                                  .toStdString());
    }
    return value.toString();
}
} // namespace

QVariantMap TargetAppEntity::toJson() const
{
    return {{QStringLiteral("displayName"), displayName}, {QStringLiteral("id"), id}};
}

TargetAppEntity TargetAppEntity::fromJson(const QVariantMap& json)
{
    return TargetAppEntity{requireText(json, QStringLiteral("displayName")),
                           requireText(json, QStringLiteral("id"))};
}

QString TargetAppEntity::toString() const
{
    // Passing both texts in one arg call keeps a "%2" inside displayName from being replaced.
    return QStringLiteral("TargetAppEntity(displayName: %1, id: %2)").arg(displayName, id);
}

size_t qHash(const TargetAppEntity& target, size_t seed)
{
    return qHashMulti(seed, target.displayName, target.id);
}

} // namespace orvanta
