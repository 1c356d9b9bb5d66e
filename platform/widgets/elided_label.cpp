/*
 * Draws one line of text cut to the widget's width and keeps the tooltip in step with whether it
 * is cut. The cut text is not stored: shownText works it out anew from the text, font and width,
 * so painting and tooltip agree. A change to one of these three therefore has to refresh the
 * tooltip.
 */
#include "platform/widgets/elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextDocument>

namespace orvanta {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    // Ignored lets the layout give a width whatever the hint says, while the height stays that of
    // one line.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAccessibleName(text);
    updateToolTip();
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    updateToolTip();
    update();
}

QString ElidedLabel::shownText() const
{
    // A line break in the text would start a second line: draw it as a blank.
    QString line = m_text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return fontMetrics().elidedText(line, Qt::ElideRight, width());
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ElidedLabel::setTextColor(const QColor& color)
{
    QPalette p = palette();
    // paintEvent takes its pen from this same palette role.
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return QSize(metrics.horizontalAdvance(m_text), metrics.height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    // With no minimum width, a long text does not force its holder wider.
    return QSize(0, fontMetrics().height());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), static_cast<int>(m_alignment) | Qt::TextSingleLine, shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new font alters both the hinted size and the place of the cut.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        updateToolTip();
    }
}

void ElidedLabel::updateToolTip()
{
    // Escaped: a tooltip would read a text that looks like markup as markup.
    setToolTip(isElided() ? Qt::convertFromPlainText(m_text, Qt::WhiteSpaceNormal) : QString());
}

} // namespace orvanta
