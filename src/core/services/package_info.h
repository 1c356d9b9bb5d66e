#pragma once

#include <QString>

namespace orvanta {

// The application's version name and build number, as the executable was built.
struct PackageInfo {
    QString version;
    QString buildNumber;

    // What the host handed over; the compiled-in values when nothing was set (tests).
    static PackageInfo current();
    static void set(PackageInfo info);
};

} // namespace orvanta
