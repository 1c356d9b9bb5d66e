/*
 * Reads the patient rows out of an SQLite file without opening the original as a database.
 * readPatients() draws a new connection name, has privateCopy() fill a temporary folder, lets
 * readFrom() query that copy, and takes the connection down before it returns the rows or rethrows
 * a failure. Values become text on the way, through idText() for the key and nameText() for the
 * two names. A failed copy, open or query surfaces as a LegacyDataException.
 */
#include "src/features/legacy_import/data/legacy_database_reader.h"

#include "platform/storage/regular_file.h"
#include "src/features/legacy_import/domain/legacy_data_exception.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>

namespace orvanta {

namespace {

// Qt keeps connections by name for the whole process, and addDatabase() replaces one that has the
// same name, so each read takes a new number: "legacy_import_1", then "legacy_import_2". The
// counter is atomic so that reads on two threads cannot draw the same one.
QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter = 0;
    return QStringLiteral("legacy_import_") + QString::number(++counter);
}

QString driverText(const QSqlError& error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("erreur SQLite inconnue") : text;
}

QString nameText(const QVariant& value)
{
    if (value.isNull()) {
        return QString();
    }
    QString text = value.toString();
    // A name of 1,000 characters is cut to 800 (4 times 200); squeeze() then gives back the memory
    // that truncate() may keep reserved.
    if (text.size() > LegacyPatient::kReadNameLength) {
        text.truncate(LegacyPatient::kReadNameLength);
        text.squeeze();
    }
    return text;
}

// The old database is read from a private copy: SQLite writes nothing beside the original, not
// even the "-wal", "-shm" or journal files that a database in WAL mode, or one left with a
// transaction open, asks for, and the original's folder may be read-only. The companions are
// copied too, so that the copy holds every committed row.
QString privateCopy(const QString& databasePath, const QTemporaryDir& folder)
{
    if (!folder.isValid()) {
        throw LegacyDataException(QStringLiteral("Impossible de créer un dossier temporaire"));
    }
    if (!isRegularFile(databasePath)) {
        throw LegacyDataException((QFileInfo::exists(databasePath)
                                       ? QStringLiteral("Type de fichier non supporté : ")
                                       : QStringLiteral("Fichier introuvable : ")) +
                                  databasePath);
    }
    const QString copyPath = folder.filePath(LegacyDatabaseReader::kDatabaseFileName);
    // The "-shm" file is left behind because SQLite rebuilds that index from the "-wal" file. The
    // suffixes are added unchanged to the copy's name, or SQLite would not find the companions.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        const QString source = databasePath + suffix;
        if (!suffix.isEmpty() && !isRegularFile(source)) {
            continue;
        }
        QFile original(source);
        if (!original.copy(copyPath + suffix)) {
            throw LegacyDataException(QStringLiteral("Impossible de lire le fichier ") + source);
        }
        // QFile::copy() carries the original's permissions over, and a read-only copy would hinder
        // SQLite when it has to recover the WAL or roll back a journal.
        QFile::setPermissions(copyPath + suffix, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return copyPath;
}

QList<LegacyPatient> readFrom(QSqlDatabase& database, const QString& databasePath,
                              const LegacyDatabaseReader::RowCallback& onRow)
{
    database.setDatabaseName(databasePath);
    if (!database.open()) {
        throw LegacyDataException(driverText(database.lastError()));
    }
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT Id, FirstName, LastName FROM Patient"))) {
        throw LegacyDataException(driverText(query.lastError()));
    }
    QList<LegacyPatient> patients;
    const QSqlRecord record = query.record();
    const int idColumn = record.indexOf(QStringLiteral("Id"));
    const int firstNameColumn = record.indexOf(QStringLiteral("FirstName"));
    const int lastNameColumn = record.indexOf(QStringLiteral("LastName"));
    while (query.next()) {
        LegacyPatient patient;
        patient.id = LegacyDatabaseReader::idText(query.value(idColumn));
        patient.firstName = nameText(query.value(firstNameColumn));
        patient.lastName = nameText(query.value(lastNameColumn));
        patients.append(patient);
    }
    // next() returns false at the end of the rows and on a failure alike. Without this check a
    // read that broke off halfway would pass as a shorter list.
    if (query.lastError().isValid()) {
        throw LegacyDataException(driverText(query.lastError()));
    }
    if (onRow) {
        // The row count is known once every row has been stepped through.
        const int rowCount = static_cast<int>(patients.size());
        for (int i = 0; i < rowCount; ++i) {
            onRow(i + 1, rowCount, patients.at(i));
        }
    }
    return patients;
}

} // namespace

// The integer 42 and the real 42.0 both give "42", 1.5 gives "1.5", and a blob of the bytes 01 AB
// gives "01ab". Seventeen significant digits keep different doubles different. NULL gives an empty
// text, which LegacyPictureFolder::isAcceptedId() refuses.
QString LegacyDatabaseReader::idText(const QVariant& value)
{
    if (value.isNull()) {
        return QString();
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray().toHex());
    default:
        return value.toString();
    }
}

QList<LegacyPatient> LegacyDatabaseReader::readPatients(const QString& databasePath,
                                                        const RowCallback& onRow)
{
    const QString connectionName = nextConnectionName();
    // Outlives the connection, which is closed before the copy goes.
    const QTemporaryDir copyFolder;
    QList<LegacyPatient> patients;
    std::exception_ptr failure;
    {
        QSqlDatabase database =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        try {
            patients = readFrom(database, privateCopy(databasePath, copyFolder), onRow);
        } catch (...) {
            // Held until the connection is gone, so that the clean-up below also runs when the
            // copy, the query or the caller's onRow throws.
            failure = std::current_exception();
        }
        database.close();
    }
    // Stands after the block because Qt wants no QSqlDatabase or QSqlQuery of the connection alive
    // when it is removed; the query ended when readFrom() returned.
    QSqlDatabase::removeDatabase(connectionName);
    if (failure) {
        std::rethrow_exception(failure);
    }
    return patients;
}

} // namespace orvanta
