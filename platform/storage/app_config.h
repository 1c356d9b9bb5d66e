#pragma once

#include <QJsonObject>
#include <QString>

namespace orvanta {

// The installation's settings (cloud project and hosts, update feed, device addresses, the
// administration password's hash). Read from the shipped resource ":/config/orvanta.json",
// replaced whole by "<AppConfigLocation>/orvanta.json" when that file exists.
class AppConfig {
public:
    static const AppConfig& current();
    // Reloads from disk (tests write their own file first).
    static void reload();
    static QString userFilePath();

    QString string(const QString& section, const QString& key) const;
    QJsonObject section(const QString& section) const;
    const QJsonObject& root() const { return m_root; }
    QString source() const { return m_source; }

    static AppConfig fromJson(const QJsonObject& root, const QString& source);

private:
    QJsonObject m_root;
    QString m_source;
};

} // namespace orvanta
