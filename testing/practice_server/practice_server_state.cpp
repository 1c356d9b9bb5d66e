/*
 * Holds users, patients and pictures as nested lists and mirrors them to a folder when one is set.
 * The constructor loads that folder; after that, changes made through the returned pointers reach
 * the disk when save() is called. Saving writes the picture bytes as files named by their hash and
 * puts those names into state.json, and loading follows the names back to the bytes. Lookups are
 * linear and return pointers into the lists, so growing a list can invalidate them.
 */
#include "testing/practice_server/practice_server_state.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

namespace orvanta::testing {

namespace {

// Equal content gives an equal name, which lets saveTo store it once. The name is 64 hex digits
// plus ".bin", 68 characters.
QString blobName(const QByteArray& content)
{
    return QString::fromLatin1(
               QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()) +
           QStringLiteral(".bin");
}

bool writeFile(const QString& path, const QByteArray& content)
{
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed write
    // leaves the previous file in place. commit() also reports an earlier write error, which is
    // why write() is not checked.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(content);
    return file.commit();
}

// A refused name and a file that cannot be opened both give empty bytes, so load() still keeps the
// picture's record.
QByteArray readBlob(const QDir& blobs, const QJsonValue& name)
{
    const QString fileName = name.toString();
    // Only names this state wrote itself: a hash and ".bin".
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) ||
        fileName.contains(QLatin1String(".."))) {
        return {};
    }
    QFile file(blobs.filePath(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

} // namespace

// "size" is that of the picture as sent, not of a reduced form. The bytes themselves are not part
// of the record.
QVariantMap PracticeMedia::toJson() const
{
    return QVariantMap{{QStringLiteral("id"), id},
                       {QStringLiteral("mimeType"), mimeType},
                       {QStringLiteral("size"), static_cast<qint64>(raw.size())},
                       {QStringLiteral("mediaDate"), PracticeServerState::isoDate(mediaDate)}};
}

QVariantMap PracticePatient::toJson() const
{
    return QVariantMap{
        {QStringLiteral("id"), id},
        {QStringLiteral("firstName"), firstName},
        {QStringLiteral("lastName"), lastName},
        {QStringLiteral("lastModifiedDate"), PracticeServerState::isoDate(lastModifiedDate)}};
}

// Null when the id is unknown. The pointer refers to an element of `medias` and must not be kept
// across a change to that list.
PracticeMedia* PracticePatient::media(const QString& mediaId)
{
    for (PracticeMedia& media : medias) {
        if (media.id == mediaId) {
            return &media;
        }
    }
    return nullptr;
}

// Null when the id is unknown; the pointer holds until `patients` changes.
PracticePatient* PracticeUser::patient(const QString& patientId)
{
    for (PracticePatient& patient : patients) {
        if (patient.id == patientId) {
            return &patient;
        }
    }
    return nullptr;
}

int PracticeUser::photosCount() const
{
    int count = 0;
    for (const PracticePatient& patient : patients) {
        count += static_cast<int>(patient.medias.size());
    }
    return count;
}

PracticeServerState::PracticeServerState(QString dataDirectory)
    : m_dataDirectory(std::move(dataDirectory))
{
    // A folder without state.json is an ordinary first start with no users, so the result of
    // load() is not needed.
    if (!m_dataDirectory.isEmpty()) {
        load();
    }
}

PracticeUser* PracticeServerState::user(const QString& userId)
{
    for (PracticeUser& user : m_users) {
        if (user.id == userId) {
            return &user;
        }
    }
    return nullptr;
}

// The reference points into m_users, so a later call that adds another user may leave it dangling.
// Adding a user does not write the folder; that takes a separate save(). `created` may be null.
PracticeUser& PracticeServerState::ensureUser(const QString& userId, bool* created)
{
    if (PracticeUser* existing = user(userId)) {
        if (created) {
            *created = false;
        }
        return *existing;
    }
    m_users.append(PracticeUser{userId, {}});
    if (created) {
        *created = true;
    }
    return m_users.last();
}

QStringList PracticeServerState::userIds() const
{
    QStringList ids;
    for (const PracticeUser& user : m_users) {
        ids.append(user.id);
    }
    return ids;
}

void PracticeServerState::clear()
{
    m_users.clear();
    // With a folder set, saving the empty list also removes the stored *.bin files, since none of
    // them is in use any more.
    save();
}

// Converts to UTC first, so 12:00 at +02:00 is written as 10:00 with a Z.
QString PracticeServerState::isoDate(const QDateTime& dateTime)
{
    return dateTime.toUTC().toString(Qt::ISODateWithMs);
}

// A state kept in memory has nothing to write and counts as saved.
bool PracticeServerState::save() const
{
    return m_dataDirectory.isEmpty() || saveTo(m_dataDirectory);
}

// Makes the target folder match this state: *.bin files in its blobs folder that this state does
// not use are deleted, so do not point it at a folder whose blobs are needed elsewhere.
bool PracticeServerState::saveTo(const QString& directory) const
{
    QDir root(directory);
    if (!root.mkpath(QStringLiteral("blobs"))) {
        return false;
    }
    const QDir blobs(root.filePath(QStringLiteral("blobs")));
    QSet<QString> used;
    auto storeBlob = [&](const QByteArray& content) -> QString {
        const QString name = blobName(content);
        // `used` spares repeated work within this save and later decides which files stay. A file
        // already on disk is not rewritten, as its name stands for its content: two patients with
        // the same picture share one file.
        if (!used.contains(name)) {
            used.insert(name);
            if (!QFile::exists(blobs.filePath(name))) {
                writeFile(blobs.filePath(name), content);
            }
        }
        return name;
    };
    QJsonArray users;
    for (const PracticeUser& user : m_users) {
        QJsonArray patients;
        for (const PracticePatient& patient : user.patients) {
            QJsonArray medias;
            for (const PracticeMedia& media : patient.medias) {
                QJsonObject entry;
                entry.insert(QStringLiteral("id"), media.id);
                entry.insert(QStringLiteral("mimeType"), media.mimeType);
                entry.insert(QStringLiteral("mediaDate"), isoDate(media.mediaDate));
                entry.insert(QStringLiteral("raw"), storeBlob(media.raw));
                entry.insert(QStringLiteral("thumbnail"), storeBlob(media.thumbnail));
                entry.insert(QStringLiteral("preview"), storeBlob(media.preview));
                medias.append(entry);
            }
            QJsonObject entry;
            entry.insert(QStringLiteral("id"), patient.id);
            entry.insert(QStringLiteral("firstName"), patient.firstName);
            entry.insert(QStringLiteral("lastName"), patient.lastName);
            entry.insert(QStringLiteral("lastModifiedDate"), isoDate(patient.lastModifiedDate));
            entry.insert(QStringLiteral("medias"), medias);
            patients.append(entry);
        }
        QJsonObject entry;
        entry.insert(QStringLiteral("id"), user.id);
        entry.insert(QStringLiteral("patients"), patients);
        users.append(entry);
    }
    QJsonObject document;
    document.insert(QStringLiteral("users"), users);
    // Comes after the loops because they store the blobs and collect the names that the document
    // refers to.
    const bool written = writeFile(root.filePath(QStringLiteral("state.json")),
                                   QJsonDocument(document).toJson(QJsonDocument::Indented));
    // Pictures nobody refers to any more.
    const QStringList stored = blobs.entryList({QStringLiteral("*.bin")}, QDir::Files);
    for (const QString& name : stored) {
        if (!used.contains(name)) {
            QFile::remove(blobs.filePath(name));
        }
    }
    return written;
}

// Missing fields read as empty strings or lists instead of failing the load. m_users is replaced
// once the document has parsed as an object, so a false return leaves it as it was.
bool PracticeServerState::load()
{
    const QDir root(m_dataDirectory);
    QFile file(root.filePath(QStringLiteral("state.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        return false;
    }
    const QDir blobs(root.filePath(QStringLiteral("blobs")));
    m_users.clear();
    const QJsonArray users = document.object().value(QStringLiteral("users")).toArray();
    for (const QJsonValue& userValue : users) {
        const QJsonObject userObject = userValue.toObject();
        PracticeUser user;
        user.id = userObject.value(QStringLiteral("id")).toString();
        const QJsonArray patients = userObject.value(QStringLiteral("patients")).toArray();
        for (const QJsonValue& patientValue : patients) {
            const QJsonObject patientObject = patientValue.toObject();
            PracticePatient patient;
            patient.id = patientObject.value(QStringLiteral("id")).toString();
            patient.firstName = patientObject.value(QStringLiteral("firstName")).toString();
            patient.lastName = patientObject.value(QStringLiteral("lastName")).toString();
            // Qt::ISODate also reads the milliseconds that isoDate() writes. An empty or malformed
            // text gives an invalid date.
            patient.lastModifiedDate = QDateTime::fromString(
                patientObject.value(QStringLiteral("lastModifiedDate")).toString(), Qt::ISODate);
            const QJsonArray medias = patientObject.value(QStringLiteral("medias")).toArray();
            for (const QJsonValue& mediaValue : medias) {
                const QJsonObject mediaObject = mediaValue.toObject();
                PracticeMedia media;
                media.id = mediaObject.value(QStringLiteral("id")).toString();
                media.mimeType = mediaObject.value(QStringLiteral("mimeType")).toString();
                media.mediaDate = QDateTime::fromString(
                    mediaObject.value(QStringLiteral("mediaDate")).toString(), Qt::ISODate);
                media.raw = readBlob(blobs, mediaObject.value(QStringLiteral("raw")));
                media.thumbnail = readBlob(blobs, mediaObject.value(QStringLiteral("thumbnail")));
                media.preview = readBlob(blobs, mediaObject.value(QStringLiteral("preview")));
                patient.medias.append(media);
            }
            user.patients.append(patient);
        }
        m_users.append(user);
    }
    return true;
}

} // namespace orvanta::testing
