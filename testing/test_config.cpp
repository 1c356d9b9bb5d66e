/*
 * Replaces one section by reading the whole file, changing the object in memory and writing it
 * back, starting from an empty object when there is no file.
 */
#include "testing/test_config.h"

#include "platform/storage/app_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace orvanta::testing {

void writeConfigSection(const QString& name, const QJsonObject& section)
{
    const QString path = AppConfig::userFilePath();
    QJsonObject root;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        root = QJsonDocument::fromJson(existing.readAll()).object();
        existing.close();
    }
    root.insert(name, section);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file that replaces the old one at commit(), so a reader does
    // not meet a half-written configuration.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(root).toJson());
        file.commit();
    }
    AppConfig::reload();
}

} // namespace orvanta::testing
