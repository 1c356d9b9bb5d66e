/*
 * Draws a turning arc in a fixed square widget. A timer moves the angle on and asks for a repaint,
 * and paintEvent() draws from that angle. The timer runs from a show event to the next hide event,
 * so a hidden ring causes no repaints.
 */
#include "src/features/api_server/presentation/widgets/circular_progress_indicator.h"

#include <QPainter>

namespace orvanta {

CircularProgressIndicator::CircularProgressIndicator(int diameterPx, const QColor& color,
                                                     QWidget* parent, qreal strokeWidthPx)
    : QWidget(parent)
    , m_diameterPx(diameterPx)
    , m_color(color)
    , m_strokeWidthPx(strokeWidthPx)
{
    setFixedSize(diameterPx, diameterPx);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this]() {
        // Eight degrees every 16 ms: 45 ticks, about 0.72 s, for a full turn.
        m_angleDeg = (m_angleDeg + 8) % 360;
        update();
    });
}

// Qt counts arc angles in sixteenths of a degree, positive ones counter-clockwise, so the negated
// start angle turns the arc clockwise.
void CircularProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the stroke falls outside the path and would be clipped at the widget's edge. A 2.0
    // stroke gives an inset of 1.5, so a 16 px ring is drawn on a 13 px circle.
    const qreal inset = m_strokeWidthPx / 2.0 + 0.5;
    const QRectF circle = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPen pen(m_color, m_strokeWidthPx);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // A quarter-to-three-quarter arc that turns.
    painter.drawArc(circle, -m_angleDeg * 16, 270 * 16);
}

void CircularProgressIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void CircularProgressIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

} // namespace orvanta
