/*
 * Draws the label as it is and again forced to plain text, compares the two images, and puts the
 * label's own format back.
 */
#include "testing/widgets/plain_text_label.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace orvanta::testing {

bool showsAsPlainText(QLabel* label)
{
    const Qt::TextFormat format = label->textFormat();
    const QImage shown = label->grab().toImage();
    label->setTextFormat(Qt::PlainText);
    const QImage plain = label->grab().toImage();
    label->setTextFormat(format);
    return !shown.isNull() && shown == plain;
}

} // namespace orvanta::testing
