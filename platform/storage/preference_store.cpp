#include "platform/storage/preference_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace orvanta {

namespace {
// QSettings keeps "/" as a group separator; the stored keys are flat.
QString fileKey(const QString& key)
{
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
    QDir().mkpath(QFileInfo(path).absolutePath());
    return std::shared_ptr<PreferenceStore>(new PreferenceStore(path));
}

PreferenceStore::PreferenceStore(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    for (const QString& key : m_settings->allKeys()) {
        m_values.insert(memoryKey(key), m_settings->value(key));
    }
}

PreferenceStore::~PreferenceStore() = default;

QString PreferenceStore::filePath() const
{
    return m_settings->fileName();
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
    m_values.insert(key, value);
    m_settings->setValue(fileKey(key), value);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QCoro::Task<bool> PreferenceStore::setString(const QString& key, const QString& value)
{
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
    m_settings->remove(fileKey(key));
    m_settings->sync();
    co_return m_settings->status() == QSettings::NoError;
}

} // namespace orvanta
