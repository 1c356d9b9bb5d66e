/*
 * Declares the typed form of a user's statistics: two counts plus optional facts about the server.
 */
#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvanta {

// Answer of GET /api/users/{user}/stats.
struct UserStatsModel {
    // Both counts start at 0, so a default-constructed model is fully defined and can be compared.
    qint64 patientsCount = 0;
    qint64 photosCount = 0;
    // Empty means the value is absent.
    std::optional<QString> serverPlatform;
    std::optional<QString> serverOsVersion;
    std::optional<QString> serverHostname;
    std::optional<QString> serverVersion;
    std::optional<QString> serverChannel;

    static UserStatsModel fromJson(const QVariantMap& json);
    QVariantMap toJson() const;
    QString toString() const;

    bool operator==(const UserStatsModel&) const = default;
};

size_t qHash(const UserStatsModel& model, size_t seed = 0);

} // namespace orvanta
