/*
 * Turns dates, sizes, counts and prompt answers into text, keeping no state between calls.
 */
#include "src/developer_pages/test_formatters.h"

#include "src/features/patient/domain/entities/patient_entity.h"

namespace orvanta {

QString TestFormatters::listDate(const QDateTime& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy – HH:mm"));
}

QString TestFormatters::megabytes(qint64 bytes)
{
    // Decimal megabytes: 1,234,567 bytes gives "1.23 MB" and 0 gives "0.00 MB".
    return QString::number(static_cast<double>(bytes) / 1'000'000.0, 'f', 2) +
           QStringLiteral(" MB");
}

QString TestFormatters::fileCount(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" files");
}

QString TestFormatters::isoText(const QDateTime& date)
{
    return isoDateTimeWithMilliseconds(date);
}

std::optional<QString> TestFormatters::promptedText(const std::optional<QString>& answer)
{
    // Trimming serves the blank test alone, so " a " comes back with its blanks.
    if (!answer || answer->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return answer;
}

} // namespace orvanta
