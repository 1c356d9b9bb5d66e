/*
 * Implements the patient value: changed copies, text forms, equality and hashing. Equality and the
 * hash look at the same fields and must be changed together, and both text forms get their date
 * from isoDateTimeWithMilliseconds.
 */
#include "src/features/patient/domain/entities/patient_entity.h"

namespace orvanta {

PatientEntity PatientEntity::withNames(const QString& newFirstName,
                                       const QString& newLastName) const
{
    PatientEntity copy = *this;
    copy.firstName = newFirstName;
    copy.lastName = newLastName;
    return copy;
}

PatientEntity PatientEntity::withLastModifiedDate(const QDateTime& date) const
{
    PatientEntity copy = *this;
    copy.lastModifiedDate = date;
    return copy;
}

QVariantMap PatientEntity::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("firstName"), firstName},
            {QStringLiteral("lastName"), lastName},
            {QStringLiteral("lastModifiedDate"), isoDateTimeWithMilliseconds(lastModifiedDate)}};
}

QString PatientEntity::toString() const
{
    // One arg call with all four texts replaces the markers in a single pass, so a name that
    // contains "%1" is left as it is.
    return QStringLiteral(
               "PatientEntity(id: %1, firstName: %2, lastName: %3, lastModifiedDate: %4)")
        .arg(id, firstName, lastName, isoDateTimeWithMilliseconds(lastModifiedDate));
}

bool PatientEntity::operator==(const PatientEntity& other) const
{
    // QDateTime compares instants, so 12:00 UTC equals 14:00 at two hours ahead. This flag keeps
    // such a pair apart.
    const bool bothUtc =
        (lastModifiedDate.timeSpec() == Qt::UTC) == (other.lastModifiedDate.timeSpec() == Qt::UTC);
    return id == other.id && firstName == other.firstName && lastName == other.lastName &&
           lastModifiedDate == other.lastModifiedDate && bothUtc;
}

size_t qHash(const PatientEntity& patient, size_t seed)
{
    // Uses the instant and the UTC flag, as operator== does, so that equal patients have equal
    // hashes.
    return qHashMulti(seed, patient.id, patient.firstName, patient.lastName,
                      patient.lastModifiedDate.toMSecsSinceEpoch(),
                      patient.lastModifiedDate.timeSpec() == Qt::UTC);
}

QString isoDateTimeWithMilliseconds(const QDateTime& date)
{
    // An invalid date gives a null string, which also ends up in the JSON map.
    if (!date.isValid()) {
        return QString();
    }
    if (date.timeSpec() == Qt::UTC) {
        return date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
    }
    // The text carries no offset here, so a reader cannot tell the instant from it alone.
    return date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace orvanta
