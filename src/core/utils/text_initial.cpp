#include "src/core/utils/text_initial.h"

namespace orvanta {

QString upperInitial(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return QString();
    }
    // One character as the reader sees it: a surrogate pair stays whole.
    const qsizetype length = trimmed.front().isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

} // namespace orvanta
