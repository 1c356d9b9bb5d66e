#pragma once

#include <QJsonObject>
#include <QString>

namespace orvanta::testing {

class FakeCloud;

// The configuration's "cloud" section with every host at baseUrl.
QJsonObject cloudConfigSection(const QString& baseUrl, const QString& apiKey,
                               const QString& projectId);

// Writes the user configuration file (AppConfig::userFilePath()) with the given "cloud" section,
// keeping its other sections, and reloads AppConfig.
void writeCloudConfig(const QJsonObject& cloudSection);
// The same, pointing every cloud host at the fake.
void writeCloudConfig(const FakeCloud& cloud);

} // namespace orvanta::testing
