#pragma once

#include <QString>

namespace orvanta {

// The first character of the trimmed text, upper-cased, with a surrogate pair kept whole; the
// empty text when nothing is left after trimming.
QString upperInitial(const QString& text);

} // namespace orvanta
