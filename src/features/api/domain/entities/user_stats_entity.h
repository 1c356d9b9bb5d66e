#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvanta {

// One usage report: who is signed in, what the practice server holds for the user, this
// workstation and its window, and on how many days the application has reported.
struct UserStatsEntity {
    QString uid;
    QString email;
    qint64 patientsCount = 0;
    qint64 photosCount = 0;
    QString platform;
    QString osVersion;
    QString hostname;
    QString appVersion;
    QString channel;
    QString deviceId;
    double screenWidth = 0;
    double screenHeight = 0;
    qint64 daysUsedCount = 0;
    bool isNewAppLaunch = false;
    std::optional<QString> serverPlatform;
    std::optional<QString> serverOsVersion;
    std::optional<QString> serverHostname;
    std::optional<QString> serverVersion;
    std::optional<QString> serverChannel;

    // "uid", "email", "patientsCount", "photosCount".
    QVariantMap toJson() const;
    // The workstation's and the server's values; each server value only when present.
    QVariantMap toDeviceJson() const;
    // The request body: both of the above.
    QVariantMap toRequestBody() const;

    bool operator==(const UserStatsEntity&) const = default;
};

} // namespace orvanta
