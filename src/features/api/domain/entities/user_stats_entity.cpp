/*
 * Turns a usage report into the maps that make up the request body. The user's part and the device
 * part are built apart and then merged into one flat map, so their keys must stay distinct.
 */
#include "src/features/api/domain/entities/user_stats_entity.h"

namespace orvanta {

QVariantMap UserStatsEntity::toJson() const
{
    return {{QStringLiteral("uid"), uid},
            {QStringLiteral("email"), email},
            {QStringLiteral("patientsCount"), patientsCount},
            {QStringLiteral("photosCount"), photosCount}};
}

QVariantMap UserStatsEntity::toDeviceJson() const
{
    QVariantMap json{{QStringLiteral("platform"), platform},
                     {QStringLiteral("osVersion"), osVersion},
                     {QStringLiteral("hostname"), hostname},
                     {QStringLiteral("appVersion"), appVersion},
                     {QStringLiteral("channel"), channel},
                     {QStringLiteral("deviceId"), deviceId},
                     {QStringLiteral("screenWidth"), screenWidth},
                     {QStringLiteral("screenHeight"), screenHeight},
                     {QStringLiteral("daysUsedCount"), daysUsedCount},
                     {QStringLiteral("isNewAppLaunch"), isNewAppLaunch}};
    // Pairs each key with the address of its optional member, so that one loop can treat the five
    // alike.
    const std::pair<const char*, const std::optional<QString>*> serverValues[] = {
        {"serverPlatform", &serverPlatform},
        {"serverOsVersion", &serverOsVersion},
        {"serverHostname", &serverHostname},
        {"serverVersion", &serverVersion},
        {"serverChannel", &serverChannel}};
    for (const auto& [key, value] : serverValues) {
        // An absent value leaves its key out of the map instead of sending null; a present but
        // empty text is still sent.
        if (*value) {
            json.insert(QString::fromLatin1(key), **value);
        }
    }
    return json;
}

QVariantMap UserStatsEntity::toRequestBody() const
{
    QVariantMap body = toJson();
    // For a key found in both maps, the device value would replace the first one.
    body.insert(toDeviceJson());
    return body;
}

} // namespace orvanta
