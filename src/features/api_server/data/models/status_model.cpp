/*
 * Converts the one-field status answer to and from JSON, and prints and hashes it.
 */
#include "src/features/api_server/data/models/status_model.h"

#include "src/features/api_server/data/models/json_field_reader.h"

namespace orvanta {

StatusModel StatusModel::fromJson(const QVariantMap& json)
{
    const JsonFieldReader reader(json, QStringLiteral("StatusModel"));
    // Aggregate initialisation fills members in declaration order, so a field declared before
    // status would take this text instead.
    return StatusModel{reader.requireString(QStringLiteral("status"))};
}

QVariantMap StatusModel::toJson() const
{
    return QVariantMap{{QStringLiteral("status"), status}};
}

QString StatusModel::toString() const
{
    return QStringLiteral("StatusModel(status: ") + status + QStringLiteral(")");
}

size_t qHash(const StatusModel& model, size_t seed)
{
    return qHashMulti(seed, QStringLiteral("StatusModel"), model.status);
}

} // namespace orvanta
