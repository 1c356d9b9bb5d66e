#pragma once

#include <QString>
#include <QTextDocument>

namespace orvanta {

// A tooltip that shows text exactly as written. Qt reads a tooltip as markup whenever it looks
// like markup (Qt::mightBeRichText), so an outside text (a name, a path) with a tag in it would
// be drawn as markup: such a text is handed over escaped, any other one as it is.
inline QString plainToolTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

} // namespace orvanta
