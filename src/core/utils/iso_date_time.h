#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvanta {

// Reads an ISO 8601 date and time: "2024-03-05T14:07:09", with an optional fraction of a
// second, an optional "Z" or offset, a blank instead of the "T", or a date alone (midnight).
// Without a zone the time is local. None when the text is anything else.
std::optional<QDateTime> parseIsoDateTime(const QString& text);

} // namespace orvanta
