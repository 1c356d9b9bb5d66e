/*
 * Measures and paints plain wrapped text. Measuring and drawing go through the same line-breaking
 * helper, so a height computed for a width matches the lines painted at that width. WrappingLabel
 * keeps its font and turns its width into a height, which it claims from its parent as a minimum
 * height. FittedText works the other way round: it takes its box as given and searches for the
 * font size, afresh at each paint.
 */
#include "platform/widgets/wrapping_label.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace orvanta {

namespace {
// Lays the text out in lines of widthPx; answers the height taken.
qreal layOut(QTextLayout& layout, int widthPx, Qt::Alignment alignment)
{
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    // createLine gives an invalid line once the whole text is placed. A line's height is known
    // only after its width is set, so y advances last.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A widget not yet laid out can have no width; one pixel is the least a line is given.
        line.setLineWidth(std::max(1, widthPx));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}
} // namespace

int wrappedTextHeightPx(const QString& text, const QFont& font, int widthPx)
{
    QTextLayout layout(text, font);
    // Rounded up, so that a height of 40.2 claims 41 pixels and the last line is not cut.
    return static_cast<int>(std::ceil(layOut(layout, widthPx, Qt::AlignLeft)));
}

void drawWrappedText(QPainter& painter, const QRect& rect, const QString& text,
                     Qt::Alignment alignment)
{
    QTextLayout layout(text, painter.font());
    // The text layout gets only the horizontal part of the alignment; the vertical part is applied
    // below by moving the whole block.
    const qreal heightPx = layOut(layout, rect.width(), alignment & Qt::AlignHorizontal_Mask);
    qreal top = rect.top();
    if (alignment & Qt::AlignVCenter) {
        // Negative when the text is taller than the rectangle: 30 pixels of text in 20 start 5
        // above it and run over equally at both ends.
        top += (rect.height() - heightPx) / 2.0;
    }
    layout.draw(&painter, QPointF(rect.left(), top));
}

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void WrappingLabel::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    // The minimum height depends on the text as well as the width, and a new text brings no resize
    // event by itself.
    claimHeight();
    update();
}

void WrappingLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    claimHeight();
}

void WrappingLabel::claimHeight()
{
    // Layouts do not always ask a child's height for its width; a minimum height they honour.
    const int neededPx = heightForWidth(width() > 0 ? width() : sizeHint().width());
    // A new minimum height can bring another resize event, which leads back here; an unchanged
    // value ends that round.
    if (minimumHeight() != neededPx) {
        setMinimumHeight(neededPx);
    }
}

void WrappingLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void WrappingLabel::setTextColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    // A palette change makes Qt repaint the widget, so no update() is needed here.
    setPalette(p);
}

int WrappingLabel::heightForWidth(int widthPx) const
{
    return wrappedTextHeightPx(m_text, font(), widthPx);
}

QSize WrappingLabel::sizeHint() const
{
    // Wide enough for a short sentence on one line; longer texts wrap.
    const int widthPx = std::min(fontMetrics().horizontalAdvance(m_text), 360);
    return QSize(widthPx, heightForWidth(widthPx));
}

QSize WrappingLabel::minimumSizeHint() const
{
    // No minimum width, so the text never keeps its parent from shrinking.
    return QSize(0, fontMetrics().height());
}

void WrappingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    drawWrappedText(painter, rect(), m_text, m_alignment);
}

FittedText::FittedText(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QFont FittedText::fontOfSize(int pixelSize) const
{
    QFont f = font();
    f.setPixelSize(pixelSize);
    return f;
}

// Binary search between the two size limits, relying on a text that fits at one size also fitting
// at smaller ones. When nothing fits, the answer is still the minimum size and the text overflows.
int FittedText::fittedPixelSize() const
{
    const int widthPx = width();
    const int heightPx = height();
    // Whole words on a line of their own if possible; a word may be broken only when even the
    // smallest size cannot keep it whole.
    const auto fits = [&](int pixelSize, bool wholeWords) {
        const QFont f = fontOfSize(pixelSize);
        if (wholeWords) {
            const QStringList words = m_text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QFontMetrics metrics(f);
            for (const QString& word : words) {
                if (metrics.horizontalAdvance(word) > widthPx) {
                    return false;
                }
            }
        }
        return wrappedTextHeightPx(m_text, f, widthPx) <= heightPx;
    };
    // Settled once, at the smallest size: if a word is too wide even there, the search drops the
    // word rule and looks at the height alone.
    const bool wholeWords = fits(kMinPixelSize, true);
    int low = kMinPixelSize;
    int high = kMaxPixelSize;
    while (low < high) {
        // Rounded up so the range always shrinks: with low 8 and high 9 the middle is 9, while
        // rounding down would give 8 and, if it fits, loop forever.
        const int middle = (low + high + 1) / 2;
        if (fits(middle, wholeWords)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

void FittedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(fontOfSize(fittedPixelSize()));
    painter.setPen(palette().color(QPalette::WindowText));
    drawWrappedText(painter, rect(), m_text, Qt::AlignCenter);
}

} // namespace orvanta
