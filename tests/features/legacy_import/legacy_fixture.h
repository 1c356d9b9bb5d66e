#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>

namespace orvanta::testing {

// The previous version's data as a test builds it under a root folder: the database
// "brisklens.db" with its table "Patient", and picture folders under "PhotoLibrary" whose files
// carry chosen modification times.
class LegacyFixture {
public:
    struct Row {
        QVariant id;
        QVariant firstName;
        QVariant lastName;
    };

    explicit LegacyFixture(QString rootPath)
        : m_rootPath(std::move(rootPath))
    {
        QDir().mkpath(m_rootPath + QStringLiteral("/PhotoLibrary"));
    }

    const QString& rootPath() const { return m_rootPath; }
    QString databasePath() const { return m_rootPath + QStringLiteral("/brisklens.db"); }

    // Writes the database with the table "Patient" (and an unrelated column and table, which
    // the reader must leave alone) holding the rows in order.
    void writeDatabase(const QList<Row>& rows) const
    {
        runSql({QStringLiteral("CREATE TABLE Patient (Id INTEGER, FirstName TEXT, LastName TEXT, "
                               "BirthDate TEXT)"),
                QStringLiteral("CREATE TABLE Picture (Id INTEGER, PatientId INTEGER)")},
               rows);
    }
    // A database whose ids are texts, to hold ids that are not numbers.
    void writeDatabaseWithTextIds(const QList<Row>& rows) const
    {
        runSql({QStringLiteral("CREATE TABLE Patient (Id TEXT, FirstName TEXT, LastName TEXT)")},
               rows);
    }
    void writeDatabaseWithoutPatientTable() const
    {
        runSql({QStringLiteral("CREATE TABLE Other (Id INTEGER)")}, {});
    }

    QByteArray databaseHash() const { return fileHash(databasePath()); }

    // Turns the database to WAL mode, as a previous version left open by another program may be.
    void setWalMode() const
    {
        const QString connection = QStringLiteral("legacy_fixture_wal");
        {
            QSqlDatabase database =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            database.setDatabaseName(databasePath());
            if (!database.open()) {
                throw std::runtime_error("cannot open the fixture database");
            }
            QSqlQuery query(database);
            if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next() ||
                query.value(0).toString() != QLatin1String("wal")) {
                throw std::runtime_error("cannot turn the fixture database to WAL mode");
            }
            query.finish();
            database.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }

    // Every entry under the root, folders included, each with the SHA-256 of its content (a
    // link by its target's text).
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> entries;
        QDirIterator it(m_rootPath,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            const QString relative = QDir(m_rootPath).relativeFilePath(path);
            if (info.isSymLink()) {
                entries.insert(relative, "link:" + QFile::encodeName(info.symLinkTarget()));
            } else if (info.isDir()) {
                entries.insert(relative, "folder");
            } else {
                entries.insert(relative, fileHash(path));
            }
        }
        return entries;
    }

    static QByteArray fileHash(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    }

    // The folder of a patient, named as given (already padded, or anything a test wants).
    QString folder(const QString& folderName) const
    {
        const QString path = m_rootPath + QStringLiteral("/PhotoLibrary/") + folderName;
        QDir().mkpath(path);
        return path;
    }

    // Writes a file with the bytes into the folder and sets its modification time.
    QString addFile(const QString& folderName, const QString& fileName, const QByteArray& bytes,
                    const QDateTime& modified) const
    {
        const QString path = folder(folderName) + QLatin1Char('/') + fileName;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size()) {
            throw std::runtime_error("cannot write a fixture file");
        }
        file.close();
        setModified(path, modified);
        return path;
    }

    // A real JPEG picture; the seed gives it its own colour and, with extraBytes, its own size.
    QString addJpeg(const QString& folderName, const QString& fileName, const QDateTime& modified,
                    int seed = 0, int extraBytes = 0) const
    {
        return addFile(folderName, fileName, jpegBytes(seed, extraBytes), modified);
    }

    static QByteArray jpegBytes(int seed, int extraBytes = 0)
    {
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((seed * 37) % 360, 200, 200));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 90);
        // Bytes after the end-of-image marker change the size, not the picture.
        bytes.append(QByteArray(extraBytes, '\0'));
        return bytes;
    }

    // Sets the modification time to the microsecond.
    static void setModified(const QString& path, const QDateTime& modified, int extraUs = 0)
    {
        const qint64 us = modified.toMSecsSinceEpoch() * 1000 + extraUs;
        struct timespec times[2] = {};
        times[0].tv_sec = static_cast<time_t>(us / 1'000'000);
        times[0].tv_nsec = static_cast<long>((us % 1'000'000) * 1000);
        times[1] = times[0];
        if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0) {
            throw std::runtime_error("cannot set a fixture file's time");
        }
    }

private:
    void runSql(const QStringList& statements, const QList<Row>& rows) const
    {
        QFile::remove(databasePath());
        const QString connection = QStringLiteral("legacy_fixture_writer");
        {
            QSqlDatabase database =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            database.setDatabaseName(databasePath());
            if (!database.open()) {
                throw std::runtime_error("cannot create the fixture database");
            }
            QSqlQuery query(database);
            for (const QString& statement : statements) {
                if (!query.exec(statement)) {
                    throw std::runtime_error(query.lastError().text().toStdString());
                }
            }
            database.transaction();
            for (const Row& row : rows) {
                query.prepare(QStringLiteral(
                    "INSERT INTO Patient (Id, FirstName, LastName) VALUES (?, ?, ?)"));
                query.addBindValue(row.id);
                query.addBindValue(row.firstName);
                query.addBindValue(row.lastName);
                if (!query.exec()) {
                    throw std::runtime_error(query.lastError().text().toStdString());
                }
            }
            database.commit();
            query.finish();
            database.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }

    QString m_rootPath;
};

} // namespace orvanta::testing
