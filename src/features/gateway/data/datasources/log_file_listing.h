#pragma once

#include "src/features/gateway/data/models/gateway_models.h"

#include <QByteArray>
#include <QList>

namespace orvanta {

// The most log files one listing of the gateway may hold; a gateway keeps a few, so a longer
// listing is refused before it is parsed.
inline constexpr qsizetype kMaxLogFiles = 100'000;

// The gateway's log file listing (a JSON array of objects) read from its bytes. A listing of
// more than kMaxLogFiles entries is refused from a count of its elements, without building it,
// with a French text the log view shows as it is. Throws FormatException, or
// ModelTypeException for an entry that does not read. Safe on any thread.
QList<LogFileModel> readLogFileListing(const QByteArray& raw);

} // namespace orvanta
