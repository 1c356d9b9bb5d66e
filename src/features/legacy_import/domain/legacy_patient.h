#pragma once

#include <QString>

namespace orvanta {

// One row of the previous version's table "Patient".
struct LegacyPatient {
    // The longest first or last name, once capitalised, that is sent to the practice server.
    static constexpr int kMaxNameLength = 200;
    // What is kept of a longer name read from the old database: enough to refuse it and to show
    // its start, never megabytes of it.
    static constexpr int kReadNameLength = 4 * kMaxNameLength;

    // The text form of "Id" (the integer 42 gives "42").
    QString id;
    // The text form of "FirstName", empty when NULL.
    QString firstName;
    // The text form of "LastName", empty when NULL.
    QString lastName;

    bool operator==(const LegacyPatient&) const = default;
};

} // namespace orvanta
