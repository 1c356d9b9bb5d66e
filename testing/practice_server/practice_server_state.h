#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace orvanta::testing {

struct PracticeMedia {
    // The file name under which the picture is stored, as the client sent it.
    QString id;
    QString mimeType;
    QByteArray raw;
    QByteArray thumbnail;
    QByteArray preview;
    QDateTime mediaDate;

    // The server's picture record: "id", "mimeType", "size", "mediaDate".
    QVariantMap toJson() const;
};

struct PracticePatient {
    QString id;
    QString firstName;
    QString lastName;
    QDateTime lastModifiedDate;
    QList<PracticeMedia> medias;

    // The server's patient record: "id", "firstName", "lastName", "lastModifiedDate".
    QVariantMap toJson() const;
    PracticeMedia* media(const QString& mediaId);
};

struct PracticeUser {
    QString id;
    QList<PracticePatient> patients;

    PracticePatient* patient(const QString& patientId);
    int photosCount() const;
};

// Everything the fake practice server holds: users, their patients and pictures. In memory, and
// also in a folder when one is given (state.json plus one file per stored picture form, named by
// the hash of its content, so that no id ever becomes a path).
class PracticeServerState {
public:
    explicit PracticeServerState(QString dataDirectory = {});

    const QString& dataDirectory() const { return m_dataDirectory; }

    PracticeUser* user(const QString& userId);
    PracticeUser& ensureUser(const QString& userId, bool* created = nullptr);
    QStringList userIds() const;
    bool isEmpty() const { return m_users.isEmpty(); }

    // Writes the folder when there is one; false when it could not be written.
    bool save() const;
    // Writes the whole state to another folder once, as a server started on that folder
    // finds it (a large state is built in memory, then written in one go).
    bool saveTo(const QString& directory) const;
    void clear();

    // ISO 8601 in UTC with milliseconds: "2024-05-01T10:00:00.000Z".
    static QString isoDate(const QDateTime& dateTime);

private:
    bool load();

    QString m_dataDirectory;
    QList<PracticeUser> m_users;
};

} // namespace orvanta::testing
