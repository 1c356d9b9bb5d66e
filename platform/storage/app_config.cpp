#include "platform/storage/app_config.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>

#include <optional>

namespace orvanta {

namespace {
std::optional<AppConfig>& slot()
{
    static std::optional<AppConfig> config;
    return config;
}

QJsonObject readJsonFile(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = false;
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning().noquote() << "Configuration file" << path
                             << "is not a JSON object:" << error.errorString();
        return {};
    }
    *ok = true;
    return document.object();
}

AppConfig load()
{
    bool ok = false;
    const QString userPath = AppConfig::userFilePath();
    if (QFile::exists(userPath)) {
        QJsonObject root = readJsonFile(userPath, &ok);
        if (ok) {
            return AppConfig::fromJson(root, userPath);
        }
    }
    const QString shipped = QStringLiteral(":/config/orvanta.json");
    QJsonObject root = readJsonFile(shipped, &ok);
    return AppConfig::fromJson(ok ? root : QJsonObject{}, shipped);
}
} // namespace

QString AppConfig::userFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("orvanta.json"));
}

const AppConfig& AppConfig::current()
{
    if (!slot()) {
        slot() = load();
    }
    return *slot();
}

void AppConfig::reload()
{
    slot() = load();
}

AppConfig AppConfig::fromJson(const QJsonObject& root, const QString& source)
{
    AppConfig config;
    config.m_root = root;
    config.m_source = source;
    return config;
}

QString AppConfig::string(const QString& sectionName, const QString& key) const
{
    return section(sectionName).value(key).toString();
}

QJsonObject AppConfig::section(const QString& sectionName) const
{
    return m_root.value(sectionName).toObject();
}

} // namespace orvanta
