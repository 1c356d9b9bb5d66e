#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvanta {

// A version as the feed and the application write it: dotted numbers, an optional pre-release
// after "-" and an optional build after "+" ("1.4.2", "1.5.0-beta.2", "1.4.2+37").
struct AppVersion {
    QList<qint64> numbers;
    QStringList preRelease;
    QStringList build;

    bool operator==(const AppVersion&) const = default;

    // Empty when the text is not a version. A leading "v" is allowed.
    static std::optional<AppVersion> parse(const QString& text);
    QString toString() const;
};

// Orders versions: numbers first (missing ones count as 0, so "1.4" equals "1.4.0"), then a
// release above any of its pre-releases, then the build ("1.4.2+37" above "1.4.2+9"). Identifiers
// of pre-releases and builds compare numerically when both are numbers, else as text, numbers
// below text.
class VersionComparator {
public:
    // Negative, zero or positive. A text that is not a version sorts below every version; two
    // such texts are equal.
    static int compare(const QString& left, const QString& right);
    static int compare(const AppVersion& left, const AppVersion& right);

    // True only when both are versions and the candidate is above the current one.
    static bool isNewer(const QString& candidate, const QString& current);

    // Compares only the leading dotted numbers of each text ("6.1.0-18-amd64" reads as 6.1.0),
    // as system versions are written; a text without leading numbers reads as 0.
    static int compareLeadingNumbers(const QString& left, const QString& right);
};

} // namespace orvanta
