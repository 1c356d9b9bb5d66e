/*
 * Reads version texts and puts them in order. AppVersion::parse() splits a text into numbers,
 * pre-release and build, and VersionComparator::compare() weighs those parts in that order,
 * stopping at the first difference. Unlike Semantic Versioning, the build counts: "1.4.3+38" is
 * above "1.4.3+37". Comparisons answer -1, 0 or 1. System versions take a looser path,
 * compareLeadingNumbers(), which uses just the numbers a text starts with.
 */
#include "linux/runner/auto_updater/version_comparator.h"

#include <algorithm>

namespace orvanta {

namespace {
constexpr qsizetype kMaxDigits = 18; // fits a qint64

// The length limit makes toLongLong() on an accepted text unable to overflow. A run of 19 digits
// is thus no number: parse() refuses it among the version's numbers, and compareIdentifier()
// treats it as text.
bool isDigits(const QString& text)
{
    if (text.isEmpty() || text.size() > kMaxDigits) {
        return false;
    }
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

bool isIdentifier(const QString& text)
{
    if (text.isEmpty()) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('-');
    });
}

// One bad part rejects the whole list. Splitting keeps empty parts, so "", "beta." and "a..b" all
// give nullopt.
std::optional<QStringList> identifiers(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    for (const QString& part : parts) {
        if (!isIdentifier(part)) {
            return std::nullopt;
        }
    }
    return parts;
}

int sign(qint64 value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int compareNumbers(const QList<qint64>& left, const QList<qint64>& right)
{
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        // Missing numbers count as 0, so "1.4" equals "1.4.0". Comparing as numbers puts "1.10"
        // above "1.9".
        const qint64 a = i < left.size() ? left.at(i) : 0;
        const qint64 b = i < right.size() ? right.at(i) : 0;
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    return 0;
}

int compareIdentifier(const QString& left, const QString& right)
{
    const bool leftNumeric = isDigits(left);
    const bool rightNumeric = isDigits(right);
    if (leftNumeric && rightNumeric) {
        // Both values lie between 0 and 10^18 - 1, so the subtraction cannot overflow. "9" is
        // below "10", and "07" equals "7".
        return sign(left.toLongLong() - right.toLongLong());
    }
    if (leftNumeric != rightNumeric) {
        // A number ranks below a text, so "2" is below "beta".
        return leftNumeric ? -1 : 1;
    }
    // Case counts and goes by character code, which puts "RC" below "beta".
    return sign(QString::compare(left, right, Qt::CaseSensitive));
}

// A shorter list is below a longer one that starts with it.
int compareIdentifiers(const QStringList& left, const QStringList& right)
{
    const qsizetype count = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        const int result = compareIdentifier(left.at(i), right.at(i));
        if (result != 0) {
            return result;
        }
    }
    // Reached when the shared parts are equal: "beta" is below "beta.1".
    return sign(left.size() - right.size());
}

// Builds pad with "0", so "1.4.2" equals "1.4.2+0".
int compareBuilds(const QStringList& left, const QStringList& right)
{
    const qsizetype count = std::max(left.size(), right.size());
    const QString zero = QStringLiteral("0");
    for (qsizetype i = 0; i < count; ++i) {
        const int result = compareIdentifier(i < left.size() ? left.at(i) : zero,
                                             i < right.size() ? right.at(i) : zero);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

QList<qint64> leadingNumbers(const QString& text)
{
    QList<qint64> numbers;
    const QString trimmed = text.trimmed();
    qsizetype position = 0;
    while (position < trimmed.size()) {
        qsizetype end = position;
        // isDigit() also accepts digits of other scripts; the limit of 128 keeps just 0 to 9, the
        // ones isDigits() allows.
        while (end < trimmed.size() && trimmed.at(end).isDigit() &&
               trimmed.at(end).unicode() < 128) {
            ++end;
        }
        const QString digits = trimmed.mid(position, end - position);
        // Also ends the loop on an empty run, as after the last dot of "1.2.", which yields 1 and
        // 2.
        if (!isDigits(digits)) {
            break;
        }
        numbers.append(digits.toLongLong());
        // Anything but a dot ends the reading: "6.8.0-45-generic" gives 6, 8, 0. A text with no
        // leading number gives an empty list, which compares equal to "0".
        if (end >= trimmed.size() || trimmed.at(end) != QLatin1Char('.')) {
            break;
        }
        position = end + 1;
    }
    return numbers;
}
} // namespace

std::optional<AppVersion> AppVersion::parse(const QString& text)
{
    QString rest = text.trimmed();
    // A leading "v" is dropped only before a digit, so "v1.4.3" is read while "version 1" stays
    // unreadable.
    if (rest.size() > 1 && (rest.at(0) == QLatin1Char('v') || rest.at(0) == QLatin1Char('V')) &&
        rest.at(1).isDigit()) {
        rest.remove(0, 1);
    }
    AppVersion version;
    // The build is cut off before the dash is looked for, because a build may contain dashes.
    // "1.4.3-beta.2+37-a" gives build "37-a", then pre-release "beta.2", then numbers 1, 4, 3.
    const qsizetype plus = rest.indexOf(QLatin1Char('+'));
    if (plus >= 0) {
        const auto build = identifiers(rest.mid(plus + 1));
        if (!build) {
            return std::nullopt;
        }
        version.build = *build;
        rest.truncate(plus);
    }
    // The first dash is the separator, so later ones belong to the pre-release, as in
    // "1.4.3-beta-2".
    const qsizetype dash = rest.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        const auto preRelease = identifiers(rest.mid(dash + 1));
        if (!preRelease) {
            return std::nullopt;
        }
        version.preRelease = *preRelease;
        rest.truncate(dash);
    }
    const QStringList parts = rest.split(QLatin1Char('.'));
    for (const QString& part : parts) {
        // Refuses empty parts as well, so an empty text, "1..2" and "1.4." have no version.
        if (!isDigits(part)) {
            return std::nullopt;
        }
        version.numbers.append(part.toLongLong());
    }
    return version;
}

// Writes the normal form and not the text that was parsed: "v1.04+7" comes back as "1.4+7".
QString AppVersion::toString() const
{
    QStringList parts;
    parts.reserve(numbers.size());
    for (const qint64 number : numbers) {
        parts.append(QString::number(number));
    }
    QString text = parts.join(QLatin1Char('.'));
    if (!preRelease.isEmpty()) {
        text += QLatin1Char('-') + preRelease.join(QLatin1Char('.'));
    }
    if (!build.isEmpty()) {
        text += QLatin1Char('+') + build.join(QLatin1Char('.'));
    }
    return text;
}

int VersionComparator::compare(const AppVersion& left, const AppVersion& right)
{
    if (const int result = compareNumbers(left.numbers, right.numbers); result != 0) {
        return result;
    }
    if (left.preRelease.isEmpty() != right.preRelease.isEmpty()) {
        // With equal numbers, a release is above its own pre-releases: "1.4.3" is above
        // "1.4.3-beta".
        return left.preRelease.isEmpty() ? 1 : -1;
    }
    if (const int result = compareIdentifiers(left.preRelease, right.preRelease); result != 0) {
        return result;
    }
    return compareBuilds(left.build, right.build);
}

int VersionComparator::compare(const QString& left, const QString& right)
{
    const auto a = AppVersion::parse(left);
    const auto b = AppVersion::parse(right);
    if (!a || !b) {
        // An unreadable text ranks below a readable one, and two unreadable texts are equal, so
        // texts of all kinds can be ordered.
        return (a ? 1 : 0) - (b ? 1 : 0);
    }
    return compare(*a, *b);
}

bool VersionComparator::isNewer(const QString& candidate, const QString& current)
{
    const auto a = AppVersion::parse(candidate);
    const auto b = AppVersion::parse(current);
    // Requires both sides to be readable, unlike compare(), which would put any readable candidate
    // above an unreadable current version.
    return a && b && compare(*a, *b) > 0;
}

int VersionComparator::compareLeadingNumbers(const QString& left, const QString& right)
{
    // Suffixes are ignored and missing numbers count as 0, so "6.8" and "6.8.0-45-generic" are
    // equal.
    return compareNumbers(leadingNumbers(left), leadingNumbers(right));
}

} // namespace orvanta
