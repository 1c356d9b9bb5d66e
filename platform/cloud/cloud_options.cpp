/*
 * Reads the cloud project's keys and service hosts from the entries under "cloud"; nothing is
 * validated here, so an empty value is first noticed by isConfigured() or
 * CloudRest::requireConfigured().
 */
#include "platform/cloud/cloud_options.h"

#include "platform/storage/app_config.h"

namespace orvanta {

CloudOptions CloudOptions::fromConfig(const AppConfig& config)
{
    const auto value = [&config](const char* key) {
        return config.string(QStringLiteral("cloud"), QString::fromLatin1(key));
    };
    CloudOptions options;
    options.apiKey = value("apiKey");
    options.appId = value("appId");
    options.messagingSenderId = value("messagingSenderId");
    options.projectId = value("projectId");
    options.storageBucket = value("storageBucket");
    options.bundleId = value("bundleId");
    // The one entry with a built-in fallback; the others stay empty when the configuration gives
    // nothing.
    if (options.bundleId.isEmpty()) {
        options.bundleId = QStringLiteral("com.orvanta.app");
    }
    options.authHost = value("authHost");
    options.tokenHost = value("tokenHost");
    options.firestoreHost = value("firestoreHost");
    options.functionsHost = value("functionsHost");
    return options;
}

} // namespace orvanta
