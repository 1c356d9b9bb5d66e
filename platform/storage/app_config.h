#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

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
    // Empty, or in French which configuration file could not be used and why (the shipped
    // settings are used in its place).
    QString problem() const { return m_problem; }

    static AppConfig fromJson(const QJsonObject& root, const QString& source,
                              const QString& problem = {});
    // Reads one configuration file; on failure answers null and says why in problem.
    static std::optional<QJsonObject> readFile(const QString& path, QString* problem);

private:
    QJsonObject m_root;
    QString m_source;
    QString m_problem;
};

} // namespace orvanta
