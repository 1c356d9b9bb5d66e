/*
 * Reads, writes, prints and hashes the two-level error body {"error": {"code": ..., "message":
 * ...}}. The outer model owns only the "error" key and leaves what lies inside to the detail
 * model, in both directions.
 */
#include "src/features/api_server/data/models/server_error_model.h"

#include "src/features/api_server/data/models/json_field_reader.h"

namespace orvanta {

ServerErrorDetailModel ServerErrorDetailModel::fromJson(const QVariantMap& json)
{
    const JsonFieldReader reader(json, QStringLiteral("ServerErrorDetailModel"));
    ServerErrorDetailModel model;
    model.code = reader.requireString(QStringLiteral("code"));
    model.message = reader.requireString(QStringLiteral("message"));
    return model;
}

QVariantMap ServerErrorDetailModel::toJson() const
{
    return QVariantMap{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
}

QString ServerErrorDetailModel::toString() const
{
    return QStringLiteral("ServerErrorDetailModel(code: ") + code + QStringLiteral(", message: ") +
           message + QStringLiteral(")");
}

ServerErrorModel ServerErrorModel::fromJson(const QVariantMap& json)
{
    const JsonFieldReader reader(json, QStringLiteral("ServerErrorModel"));
    // The nested object gets a reader of its own inside the detail's fromJson, labelled with the
    // detail's name instead of this one. The aggregate form relies on error being the sole member.
    return ServerErrorModel{
        ServerErrorDetailModel::fromJson(reader.requireObject(QStringLiteral("error")))};
}

QVariantMap ServerErrorModel::toJson() const
{
    return QVariantMap{{QStringLiteral("error"), error.toJson()}};
}

QString ServerErrorModel::toString() const
{
    return QStringLiteral("ServerErrorModel(error: ") + error.toString() + QStringLiteral(")");
}

size_t qHash(const ServerErrorDetailModel& model, size_t seed)
{
    return qHashMulti(seed, QStringLiteral("ServerErrorDetailModel"), model.code, model.message);
}

size_t qHash(const ServerErrorModel& model, size_t seed)
{
    // Passing model.error makes qHashMulti call the detail's qHash above, so both type names and
    // both texts count.
    return qHashMulti(seed, QStringLiteral("ServerErrorModel"), model.error);
}

} // namespace orvanta
