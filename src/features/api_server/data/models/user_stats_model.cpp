/*
 * Converts a user's counts and the facts about the server between JSON and a typed value. The two
 * counts are read as required, the five server fields as optional, and that difference is carried
 * through writing, printing and hashing by the optionalTo... helpers. A new field has to be added
 * to reading, writing, printing and hashing alike.
 */
#include "src/features/api_server/data/models/user_stats_model.h"

#include "src/features/api_server/data/models/json_field_reader.h"

namespace orvanta {

UserStatsModel UserStatsModel::fromJson(const QVariantMap& json)
{
    const JsonFieldReader reader(json, QStringLiteral("UserStatsModel"));
    UserStatsModel model;
    model.patientsCount = reader.requireInt(QStringLiteral("patientsCount"));
    model.photosCount = reader.requireInt(QStringLiteral("photosCount"));
    // From here on a field may be absent, and the model keeps that as an empty optional, which is
    // not equal to a present but empty string.
    model.serverPlatform = reader.optionalString(QStringLiteral("serverPlatform"));
    model.serverOsVersion = reader.optionalString(QStringLiteral("serverOsVersion"));
    model.serverHostname = reader.optionalString(QStringLiteral("serverHostname"));
    model.serverVersion = reader.optionalString(QStringLiteral("serverVersion"));
    model.serverChannel = reader.optionalString(QStringLiteral("serverChannel"));
    return model;
}

QVariantMap UserStatsModel::toJson() const
{
    QVariantMap json;
    json.insert(QStringLiteral("patientsCount"), patientsCount);
    json.insert(QStringLiteral("photosCount"), photosCount);
    // The key is inserted even when the optional is empty, so the map has the same seven keys for
    // every model.
    json.insert(QStringLiteral("serverPlatform"), optionalToJson(serverPlatform));
    json.insert(QStringLiteral("serverOsVersion"), optionalToJson(serverOsVersion));
    json.insert(QStringLiteral("serverHostname"), optionalToJson(serverHostname));
    json.insert(QStringLiteral("serverVersion"), optionalToJson(serverVersion));
    json.insert(QStringLiteral("serverChannel"), optionalToJson(serverChannel));
    return json;
}

QString UserStatsModel::toString() const
{
    return QStringLiteral("UserStatsModel(patientsCount: ") + QString::number(patientsCount) +
           QStringLiteral(", photosCount: ") + QString::number(photosCount) +
           QStringLiteral(", serverPlatform: ") + optionalToString(serverPlatform) +
           QStringLiteral(", serverOsVersion: ") + optionalToString(serverOsVersion) +
           QStringLiteral(", serverHostname: ") + optionalToString(serverHostname) +
           QStringLiteral(", serverVersion: ") + optionalToString(serverVersion) +
           QStringLiteral(", serverChannel: ") + optionalToString(serverChannel) +
           QStringLiteral(")");
}

size_t qHash(const UserStatsModel& model, size_t seed)
{
    // Each optional contributes its text and its has_value flag. The flag keeps an absent value
    // apart from a present one whose text equals what optionalToString gives for absence. Equal
    // models still hash equally, since both parts depend only on the compared fields.
    return qHashMulti(seed, QStringLiteral("UserStatsModel"), model.patientsCount,
                      model.photosCount, optionalToString(model.serverPlatform),
                      model.serverPlatform.has_value(), optionalToString(model.serverOsVersion),
                      model.serverOsVersion.has_value(), optionalToString(model.serverHostname),
                      model.serverHostname.has_value(), optionalToString(model.serverVersion),
                      model.serverVersion.has_value(), optionalToString(model.serverChannel),
                      model.serverChannel.has_value());
}

} // namespace orvanta
