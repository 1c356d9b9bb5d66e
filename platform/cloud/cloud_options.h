#pragma once

#include <QString>

namespace orvanta {

class AppConfig;

// The cloud project's options and the hosts of its services, from the configuration file.
struct CloudOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;
    QString bundleId;
    QString authHost;      // sign-in (identity toolkit)
    QString tokenHost;     // ID token refresh (secure token)
    QString firestoreHost; // document database
    QString functionsHost; // HTTPS functions

    static CloudOptions fromConfig(const AppConfig& config);
    bool isConfigured() const { return !apiKey.isEmpty() && !projectId.isEmpty(); }
};

} // namespace orvanta
