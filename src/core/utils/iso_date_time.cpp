/*
 * Parses in stages: one pattern splits the text into numbered groups, QDate and QTime then reject
 * values out of range, and the zone group decides between local time and UTC.
 */
#include "src/core/utils/iso_date_time.h"

#include <QRegularExpression>

namespace orvanta {

std::optional<QDateTime> parseIsoDateTime(const QString& text)
{
    // The year may take up to six digits, but backtracking leaves 2024 in "20240305", as month and
    // day need two digits each. The zone sits inside the optional time group, so a date alone
    // cannot carry one.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
        R"((?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?\s?(Z|z|[+-]\d\d(?::?\d\d)?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    if (!date.isValid()) {
        return std::nullopt;
    }
    const int hour = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
    const int minute = match.captured(5).isEmpty() ? 0 : match.captured(5).toInt();
    const int second = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
    const QString fraction = match.captured(7);
    // Padding then cutting gives exactly three digits: "5" becomes "500", and "123456" becomes
    // "123".
    const int millisecond =
        fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
    const QTime time(hour, minute, second, millisecond);
    if (!time.isValid()) {
        return std::nullopt;
    }
    const QString zone = match.captured(8);
    if (zone.isEmpty()) {
        const QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid()) {
            return std::nullopt;
        }
        return local;
    }
    int offsetSeconds = 0;
    if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
        // Without the colon the digits have fixed places: "+0130" gives 1 hour and 30 minutes,
        // while "+01" has three characters and so no minutes.
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        const int offsetHours = digits.mid(1, 2).toInt();
        const int offsetMinutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
        if (offsetMinutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (zone.startsWith('-') ? -1 : 1);
    }
    QDateTime utc(date, time, Qt::UTC);
    // The offset is subtracted because local clocks east of UTC run ahead: 14:30 at +01:00 is
    // 13:30 UTC.
    utc = utc.addSecs(-offsetSeconds);
    return utc;
}

} // namespace orvanta
