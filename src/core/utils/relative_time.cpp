/*
 * Turns the gap between two millisecond timestamps into a French phrase, going from seconds up to
 * years and rounding the number shown.
 */
#include "src/core/utils/relative_time.h"

#include <cmath>

namespace orvanta {

namespace {
QString rounded(double value)
{
    // Halves away from zero.
    return QString::number(static_cast<qint64>(std::llround(value)));
}

// Each branch tests only its upper limit and relies on the earlier ones having returned, so their
// order must stay. Months count as 30 days and years as 365.
QString phrase(double seconds)
{
    const double minutes = seconds / 60.0;
    const double hours = minutes / 60.0;
    const double days = hours / 24.0;
    const double months = days / 30.0;
    const double years = days / 365.0;
    if (seconds < 45) {
        return QStringLiteral("moins d'une minute");
    }
    if (seconds < 90) {
        return QStringLiteral("environ une minute");
    }
    // From 90 seconds on: 1.5 minutes rounds to "environ 2 minutes".
    if (minutes < 45) {
        return QStringLiteral("environ ") + rounded(minutes) + QStringLiteral(" minutes");
    }
    if (minutes < 90) {
        return QStringLiteral("environ une heure");
    }
    // Rounding can reach the limit itself: 23.6 hours gives "24 heures".
    if (hours < 24) {
        return rounded(hours) + QStringLiteral(" heures");
    }
    if (hours < 48) {
        return QStringLiteral("environ un jour");
    }
    if (days < 30) {
        return QStringLiteral("environ ") + rounded(days) + QStringLiteral(" jours");
    }
    if (days < 60) {
        return QStringLiteral("environ un mois");
    }
    if (days < 365) {
        return QStringLiteral("environ ") + rounded(months) + QStringLiteral(" mois");
    }
    if (years < 2) {
        return QStringLiteral("un an");
    }
    return rounded(years) + QStringLiteral(" ans");
}
} // namespace

QString frenchRelativeTime(qint64 momentMs, qint64 nowMs)
{
    // A moment later than nowMs gives negative seconds, which fall under the first limit and read
    // "il y a moins d'une minute".
    const double seconds = static_cast<double>(nowMs - momentMs) / 1000.0;
    return QStringLiteral("il y a ") + phrase(seconds);
}

} // namespace orvanta
