#pragma once

#include <QString>

namespace orvanta {

// A button, menu entry or tab text that shows text exactly as written. Qt reads "&" in such a
// text as the marker of the next letter's shortcut (and drops it), so an outside text (a name,
// a file name) is handed over with each "&" doubled, which Qt draws as one "&".
inline QString plainButtonText(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace orvanta
