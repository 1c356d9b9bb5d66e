#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace orvanta {

// The key-value preference store: an INI file in the configuration folder, read once when the
// store loads; reads answer from memory, writes go to memory at once and to the file right after.
// The file and its folder are the user's alone (0600, 0700). Each write replaces the file whole
// and answers whether that write reached the disk. A file that could not be read cleanly is kept
// beside the new one, as "<name>.damaged", before the first write replaces it.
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
    bool persist();

    QString m_filePath;
    QHash<QString, QVariant> m_values;
    // The file on disk held something the store could not read.
    bool m_damaged = false;
};

} // namespace orvanta
