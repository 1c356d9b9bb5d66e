#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>

namespace orvanta {

// A listing of the gateway (a JSON array) read from its bytes. One of more than maxEntries
// elements is refused from a count of its elements, before anything of it is built: a
// FormatException with tooManyText. Text that is not a JSON array is a FormatException
// "Expected JSON array but got <type>". Safe on any thread.
QJsonArray readJsonArrayListing(const QByteArray& raw, qsizetype maxEntries,
                                const QString& tooManyText);

} // namespace orvanta
