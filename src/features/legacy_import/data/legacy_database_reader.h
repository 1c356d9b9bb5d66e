#pragma once

#include "src/features/legacy_import/domain/legacy_patient.h"

#include <QList>
#include <QString>

#include <functional>

namespace orvanta {

// Reads the patients of the previous version's database. A private copy is opened, so that
// nothing in the old folder changes or appears beside the file, and only
// "SELECT Id, FirstName, LastName FROM Patient" is run.
class LegacyDatabaseReader {
public:
    static inline const QString kDatabaseFileName = QStringLiteral("brisklens.db");

    // Called after each row with the row's number (from 1), the row count and the patient.
    using RowCallback =
        std::function<void(int rowNumber, int rowCount, const LegacyPatient& patient)>;

    // The rows in the order SQLite returns them; a name longer than LegacyPatient::kReadNameLength
    // characters is cut there (it is refused anyway). Throws LegacyDataException with the driver's
    // text when the file cannot be opened or the query fails. The connection is closed on every
    // outcome.
    static QList<LegacyPatient> readPatients(const QString& databasePath,
                                             const RowCallback& onRow = {});

    // The text form of a value of "Id": integers and texts as they are, a real number in its
    // shortest form, a blob as its hexadecimal digits.
    static QString idText(const QVariant& value);
};

} // namespace orvanta
