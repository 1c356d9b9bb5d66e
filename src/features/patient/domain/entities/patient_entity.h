#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariantMap>

namespace orvanta {

// A patient of the signed-in user, as every list, page and pushed event holds it. A value:
// a change makes a new one through the `with...` helpers.
struct PatientEntity {
    QString id;
    QString firstName;
    QString lastName;
    // The server's date, or the local re-dating (now, in UTC) after a picture of this patient
    // changed on this workstation.
    QDateTime lastModifiedDate;

    // Last name, one blank, first name; the blank stays when the first name is empty.
    QString fullName() const { return lastName + QLatin1Char(' ') + firstName; }

    PatientEntity withNames(const QString& newFirstName, const QString& newLastName) const;
    PatientEntity withLastModifiedDate(const QDateTime& date) const;

    // ISO 8601 with milliseconds; a UTC date ends in Z.
    QVariantMap toJson() const;
    QString toString() const;

    // Equal when id, names and date are equal; dates are equal when they denote the same
    // instant and are both UTC or both not.
    bool operator==(const PatientEntity& other) const;
};

size_t qHash(const PatientEntity& patient, size_t seed = 0);

// ISO 8601 text with milliseconds; "Z" only for a UTC date.
QString isoDateTimeWithMilliseconds(const QDateTime& date);

} // namespace orvanta
