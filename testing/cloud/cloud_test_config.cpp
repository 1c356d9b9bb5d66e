/*
 * Builds a cloud configuration section around one server address and has writeConfigSection()
 * store it; the overload for the fake fills in that server's own address, key and project.
 */
#include "testing/cloud/cloud_test_config.h"

#include "testing/cloud/fake_cloud.h"
#include "testing/test_config.h"

namespace orvanta::testing {

QJsonObject cloudConfigSection(const QString& baseUrl, const QString& apiKey,
                               const QString& projectId)
{
    QJsonObject cloud;
    cloud.insert(QStringLiteral("apiKey"), apiKey);
    cloud.insert(QStringLiteral("appId"), QStringLiteral("1:000000000000:linux:0000000000000000"));
    cloud.insert(QStringLiteral("messagingSenderId"), QStringLiteral("000000000000"));
    cloud.insert(QStringLiteral("projectId"), projectId);
    cloud.insert(QStringLiteral("storageBucket"), projectId + QStringLiteral(".appspot.com"));
    cloud.insert(QStringLiteral("bundleId"), QStringLiteral("com.orvanta.app"));
    // One address can stand for all four hosts because the fake tells the services apart by
    // request path.
    cloud.insert(QStringLiteral("authHost"), baseUrl);
    cloud.insert(QStringLiteral("tokenHost"), baseUrl);
    cloud.insert(QStringLiteral("firestoreHost"), baseUrl);
    cloud.insert(QStringLiteral("functionsHost"), baseUrl);
    return cloud;
}

void writeCloudConfig(const QJsonObject& cloudSection)
{
    writeConfigSection(QStringLiteral("cloud"), cloudSection);
}

void writeCloudConfig(const FakeCloud& cloud)
{
    // The fake must be listening already, since baseUrl() contains the port that start() obtained.
    writeCloudConfig(cloudConfigSection(cloud.baseUrl(), cloud.apiKey(), cloud.projectId()));
}

} // namespace orvanta::testing
