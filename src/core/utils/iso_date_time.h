#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvanta {

// Reads an ISO 8601 date and time ("2024-03-05T14:30:00.123Z", "2024-03-05 14:30",
// "20240305T143000+0100", a date alone). With a zone designator (Z or a numeric offset) the
// answer is the UTC instant; without one it is local time. Fractions below the millisecond are
// dropped. Answers nothing for any other text, including impossible dates and times.
std::optional<QDateTime> parseIsoDateTime(const QString& text);

} // namespace orvanta
