#pragma once

#include <QJsonObject>
#include <QString>

namespace orvanta::testing {

// Writes one section of the user configuration file (AppConfig::userFilePath()), keeping the
// other sections, and reloads AppConfig.
void writeConfigSection(const QString& name, const QJsonObject& section);

} // namespace orvanta::testing
