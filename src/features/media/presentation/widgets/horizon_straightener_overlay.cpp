/*
 * Lets the user drag one line over the widget and hands its angle to a callback on release. A
 * press stores the start, a move past the slop adds the end, and the release clears both before
 * the callback runs. Painting needs both points, so the line is gone once the button is up.
 */
#include "src/features/media/presentation/widgets/horizon_straightener_overlay.h"

#include "src/features/media/presentation/widgets/tilt_arithmetic.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace orvanta {

namespace {
constexpr int kHintTopPx = 20;
constexpr double kLineWidthPx = 2.0;
constexpr double kEndRadiusPx = 4.0;
// Pointer movement below this is a click, not a drawn line.
constexpr double kPanSlopPx = 3.0;
// QRgb is laid out as 0xAARRGGBB, so this is opaque yellow and not white with zero alpha.
const QColor kLineColor = QColor::fromRgba(0xFFFFFF00);
} // namespace

HorizonStraightenerOverlay::HorizonStraightenerOverlay(std::function<void(double)> onAngle,
                                                       QWidget* parent)
    : QWidget(parent)
    , m_onAngle(std::move(onAngle))
{
    setObjectName(QStringLiteral("HorizonStraightenerOverlay"));
    setCursor(Qt::CrossCursor);
    m_hint = new QLabel(kHint, this);
    m_hint->setObjectName(QStringLiteral("HorizonHint"));
    // Mouse events pass through the label, so a line can also start on the hint or cross it.
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hint->setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 14px;"
                                         " background: rgba(0, 0, 0, 178); border-radius: 14px;"
                                         " padding: 8px 16px; }"));
    m_hint->adjustSize();
    placeHint();
}

void HorizonStraightenerOverlay::placeHint()
{
    m_hint->adjustSize();
    m_hint->move((width() - m_hint->width()) / 2, kHintTopPx);
}

void HorizonStraightenerOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeHint();
}

void HorizonStraightenerOverlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_panning = false;
    m_start = event->position();
    // With no end point nothing is painted yet, and a release without a drag reports no angle.
    m_end.reset();
}

void HorizonStraightenerOverlay::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_start) {
        return;
    }
    if (!m_panning) {
        const QPointF moved = event->position() - *m_start;
        // A move of (2, 2) is about 2.8 px and still a click; (3, 0) starts the line. Once
        // started, the line may shrink below the slop again.
        if (std::hypot(moved.x(), moved.y()) < kPanSlopPx) {
            return;
        }
        // The pan starts: both ends at the press point, then the end follows the pointer.
        m_panning = true;
        m_end = m_start;
    }
    m_end = event->position();
    update();
}

void HorizonStraightenerOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const bool drawn = m_panning && m_start && m_end;
    const QPointF start = m_start.value_or(QPointF());
    const QPointF end = m_end.value_or(QPointF());
    m_start.reset();
    m_end.reset();
    m_panning = false;
    update();
    // The callback runs last, on copies of the points: it may make the owner hide this overlay and
    // schedule its deletion.
    if (drawn && m_onAngle) {
        m_onAngle(horizonLineAngleDegrees(start, end));
    }
}

void HorizonStraightenerOverlay::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

void HorizonStraightenerOverlay::paintEvent(QPaintEvent*)
{
    if (!m_start || !m_end) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kLineColor, kLineWidthPx, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(*m_start, *m_end);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kLineColor);
    painter.drawEllipse(*m_start, kEndRadiusPx, kEndRadiusPx);
    painter.drawEllipse(*m_end, kEndRadiusPx, kEndRadiusPx);
}

} // namespace orvanta
