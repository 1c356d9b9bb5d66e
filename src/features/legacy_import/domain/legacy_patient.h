#pragma once

#include <QString>

namespace orvanta {

// One row of the previous version's table "Patient".
struct LegacyPatient {
    // The text form of "Id" (the integer 42 gives "42").
    QString id;
    // The text form of "FirstName", empty when NULL.
    QString firstName;
    // The text form of "LastName", empty when NULL.
    QString lastName;

    bool operator==(const LegacyPatient&) const = default;
};

} // namespace orvanta
