#include "platform/widgets/selectable_wrapping_text.h"

#include <QTextDocument>

#include <cmath>
#include <memory>

namespace orvanta {

SelectableWrappingText::SelectableWrappingText(const QString& text, QWidget* parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setAcceptRichText(false);
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setPlainText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int SelectableWrappingText::heightForWidth(int widthPx) const
{
    const int framePx = 2 * frameWidth();
    // Laid out on a copy: the shown document keeps the width it is drawn at.
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDefaultFont(font());
    copy->setTextWidth(std::max(1, widthPx - framePx));
    return static_cast<int>(std::ceil(copy->size().height())) + framePx;
}

QSize SelectableWrappingText::sizeHint() const
{
    // As wide as the text on one line: a holder narrower than that wraps it.
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDefaultFont(font());
    const int widthPx = static_cast<int>(std::ceil(copy->idealWidth())) + 2 * frameWidth();
    return QSize(widthPx, heightForWidth(widthPx));
}

QSize SelectableWrappingText::minimumSizeHint() const
{
    // A few characters on one line; the rest scrolls when its holder gives no more.
    const QFontMetrics metrics(font());
    return QSize(4 * metrics.averageCharWidth() + 2 * frameWidth(),
                 metrics.height() + 2 * frameWidth());
}

} // namespace orvanta
