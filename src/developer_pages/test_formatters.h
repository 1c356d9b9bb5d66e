#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace orvanta {

// The texts the developer test pages write.
class TestFormatters {
public:
    // "dd/MM/yyyy – HH:mm" (an en dash between blanks), in the date's own time zone.
    static QString listDate(const QDateTime& date);
    // Bytes divided by 1,000,000 with two decimals and a point, then " MB".
    static QString megabytes(qint64 bytes);
    // The count then " files".
    static QString fileCount(qsizetype count);
    // The extended ISO 8601 form with milliseconds; "Z" only for a UTC time.
    static QString isoText(const QDateTime& date);
    // A prompt's answer as the pages take it: nothing when there is none or when it is blank,
    // else the text exactly as typed.
    static std::optional<QString> promptedText(const std::optional<QString>& answer);
};

} // namespace orvanta
