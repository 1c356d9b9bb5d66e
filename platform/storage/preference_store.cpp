/*
 * Loads an INI file into a hash once, at opening, and answers the getters from that hash. Each
 * setter changes the hash and then has the whole of it written to a side file that is renamed over
 * the real one. Booleans and integers are stored as text, so a value reads the same just after it
 * is set as after a reload. The hash has no lock, so one thread at a time may use a store.
 */
#include "platform/storage/preference_store.h"

#include "platform/storage/private_files.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>

namespace orvanta {

namespace {
// QSettings keeps "/" as a group separator; the stored keys are flat.
QString fileKey(const QString& key)
{
    // "view/zoom" is handed to QSettings as "view%2Fzoom"; memoryKey turns it back on loading.
    QString escaped = key;
    escaped.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    return escaped;
}
QString memoryKey(const QString& fileKeyText)
{
    QString key = fileKeyText;
    key.replace(QStringLiteral("%2F"), QStringLiteral("/"));
    return key;
}
} // namespace

QString PreferenceStore::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("preferences.ini"));
}

std::shared_ptr<PreferenceStore> PreferenceStore::open(const QString& filePath)
{
    const QString path = filePath.isEmpty() ? defaultFilePath() : filePath;
    makePrivateFolder(QFileInfo(path).absolutePath());
    return std::shared_ptr<PreferenceStore>(new PreferenceStore(path));
}

PreferenceStore::PreferenceStore(const QString& filePath)
    : m_filePath(filePath)
{
    if (QFileInfo::exists(m_filePath)) {
        QFile::setPermissions(m_filePath, kOwnerOnlyFile);
    }
    const QSettings settings(m_filePath, QSettings::IniFormat);
    for (const QString& key : settings.allKeys()) {
        m_values.insert(memoryKey(key), settings.value(key));
    }
    // The values that could be read stay in use even then; the flag only makes persist() set the
    // old file aside first.
    m_damaged = settings.status() != QSettings::NoError;
    if (m_damaged) {
        qWarning().noquote() << "The preference file" << m_filePath
                             << "could not be read whole; it is kept as"
                             << m_filePath + QStringLiteral(".damaged") << "at the next change.";
    }
}

PreferenceStore::~PreferenceStore() = default;

QString PreferenceStore::filePath() const
{
    return m_filePath;
}

std::optional<QString> PreferenceStore::getString(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || !it->canConvert<QString>()) {
        return std::nullopt;
    }
    return it->toString();
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) {
        return std::nullopt;
    }
    const QString text = it->toString();
    // Only these exact words count, the ones setBool writes; "1" or "True" gives none, not false.
    if (text == QLatin1String("true")) {
        return true;
    }
    if (text == QLatin1String("false")) {
        return false;
    }
    return std::nullopt;
}

std::optional<qint64> PreferenceStore::getInt(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = it->toString().toLongLong(&ok);
    // Text that is not a whole number, or a number outside 64 bits, gives none instead of 0.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<QStringList> PreferenceStore::getStringList(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) {
        return std::nullopt;
    }
    if (it->typeId() == QMetaType::QStringList || it->typeId() == QMetaType::QVariantList) {
        return it->toStringList();
    }
    // QSettings reads a one-element list back as plain text.
    return QStringList{it->toString()};
}

bool PreferenceStore::containsKey(const QString& key) const
{
    return m_values.contains(key);
}

bool PreferenceStore::write(const QString& key, const QVariant& value)
{
    // Memory keeps the new value even when the file write fails, and since persist() writes the
    // whole hash, a later successful write carries it to disk.
    m_values.insert(key, value);
    return persist();
}

bool PreferenceStore::persist()
{
    if (m_damaged) {
        const QString kept = m_filePath + QStringLiteral(".damaged");
        // QFile::copy refuses to overwrite, so an earlier kept file has to go first.
        QFile::remove(kept);
        if (QFile::copy(m_filePath, kept)) {
            QFile::setPermissions(kept, kOwnerOnlyFile);
        }
        // Cleared so that the next write does not copy the new file over the kept one.
        m_damaged = false;
    }
    // The new content goes to a file of its own, created owner-only, which then takes the
    // place of the old one in one step; a failure leaves the old file as it was.
    const QString writing = m_filePath + QStringLiteral(".writing");
    // The owner-only rights given to open() below apply only when it creates the file, so a
    // leftover from an interrupted write is removed.
    QFile::remove(writing);
    {
        QFile reserve(writing);
        if (!reserve.open(QIODevice::WriteOnly, kOwnerOnlyFile)) {
            return false;
        }
    }
    {
        QSettings settings(writing, QSettings::IniFormat);
        for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
            settings.setValue(fileKey(it.key()), it.value());
        }
        // Forces the write now, so that status() tells of it before the rename.
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            QFile::remove(writing);
            return false;
        }
    }
    // std::rename replaces an existing target on POSIX systems, where QFile::rename would refuse.
    if (std::rename(QFile::encodeName(writing).constData(),
                    QFile::encodeName(m_filePath).constData()) != 0) {
        QFile::remove(writing);
        return false;
    }
    return true;
}

QCoro::Task<bool> PreferenceStore::setString(const QString& key, const QString& value)
{
    // Nothing here suspends, so the write has been tried before the call returns and the reference
    // parameters stay valid throughout.
    co_return write(key, value);
}

QCoro::Task<bool> PreferenceStore::setBool(const QString& key, bool value)
{
    co_return write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

QCoro::Task<bool> PreferenceStore::setInt(const QString& key, qint64 value)
{
    co_return write(key, QString::number(value));
}

QCoro::Task<bool> PreferenceStore::setStringList(const QString& key, const QStringList& value)
{
    co_return write(key, value);
}

QCoro::Task<bool> PreferenceStore::remove(const QString& key)
{
    m_values.remove(key);
    co_return persist();
}

} // namespace orvanta
