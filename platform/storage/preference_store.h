#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace orvanta {

// The key-value preference store: an INI file in the configuration folder, read once when the
// store loads; reads answer from memory, writes go to memory at once and to the file right after.
class PreferenceStore {
public:
    // Opens (and loads) the store at the given INI path; empty means the default file
    // "<AppConfigLocation>/preferences.ini".
    static std::shared_ptr<PreferenceStore> open(const QString& filePath = {});
    ~PreferenceStore();

    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    bool containsKey(const QString& key) const;

    QCoro::Task<bool> setString(const QString& key, const QString& value);
    QCoro::Task<bool> setBool(const QString& key, bool value);
    QCoro::Task<bool> setInt(const QString& key, qint64 value);
    QCoro::Task<bool> setStringList(const QString& key, const QStringList& value);
    QCoro::Task<bool> remove(const QString& key);

    QString filePath() const;
    static QString defaultFilePath();

private:
    explicit PreferenceStore(const QString& filePath);
    bool write(const QString& key, const QVariant& value);

    std::unique_ptr<QSettings> m_settings;
    QHash<QString, QVariant> m_values;
};

} // namespace orvanta
