/*
 * Shows an angle on a fixed-height ruler and turns left-button presses and drags into new angles.
 * Painting and pointer handling share rulerWidth and the side room, so the marker is drawn where
 * the pointer picked the value. The owner's last value is kept in m_input and the clamped one on
 * display in m_shown; the pointer changes only the latter. A press opens a gesture, moves continue
 * it and the release closes it.
 */
#include "src/features/media/presentation/widgets/tilt_ruler_slider.h"

#include "src/app/theme/app_theme_data.h"
#include "src/features/media/presentation/widgets/tilt_arithmetic.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace orvanta {

namespace {
constexpr int kMajorTickPx = 16;
constexpr int kMinorTickPx = 12;
constexpr int kMarkerPx = 20;
constexpr int kLabelBoxWidthPx = 30;
constexpr int kLabelShiftLeftPx = 14;
constexpr int kLabelShiftUpPx = 24;
constexpr int kLabelFontPx = 12;
// Movement beyond this is a drag rather than a tap.
constexpr double kDragSlopPx = 2.0;
} // namespace

TiltRulerSlider::TiltRulerSlider(double value, std::function<void(double)> onChanged,
                                 std::function<void(double)> onChangeEnd, QWidget* parent)
    : QWidget(parent)
    , m_input(value)
    , m_shown(clampRulerDegrees(value))
    , m_onChanged(std::move(onChanged))
    , m_onChangeEnd(std::move(onChangeEnd))
    , m_markerColor(AppThemeData::primary())
{
    setObjectName(QStringLiteral("TiltRulerSlider"));
    setFixedHeight(kRulerHeightPx);
    setCursor(Qt::SizeHorCursor);
}

QSize TiltRulerSlider::sizeHint() const
{
    return QSize(500, kRulerHeightPx);
}

QSize TiltRulerSlider::minimumSizeHint() const
{
    // Leaves 90 pixels for the ruler itself, one for each degree.
    return QSize(2 * kSideRoomPx + 90, kRulerHeightPx);
}

void TiltRulerSlider::setValue(double value)
{
    // Compared with the owner's last value, not the one shown. After a drag from 0 to 10, an owner
    // that still passes 0 does not pull the marker back.
    if (value == m_input) {
        return;
    }
    m_input = value;
    m_shown = clampRulerDegrees(value);
    update();
}

QString TiltRulerSlider::label() const
{
    return rulerLabel(m_shown);
}

double TiltRulerSlider::rulerWidth() const
{
    // At least 1, since rulerDegreesForX answers 0 for any position when the width is not
    // positive.
    return std::max(1, width() - 2 * kSideRoomPx);
}

double TiltRulerSlider::xForValue(double degrees) const
{
    return kSideRoomPx + rulerXForDegrees(degrees, rulerWidth());
}

void TiltRulerSlider::updateValueFromPosition(double xPx)
{
    const double value = rulerDegreesForX(xPx - kSideRoomPx, rulerWidth());
    // Only the repaint depends on a change; the callback below runs on each call, also when a drag
    // past an end leaves the value at 45.
    if (value != m_shown) {
        m_shown = value;
        update();
    }
    if (m_onChanged) {
        m_onChanged(m_shown);
    }
}

void TiltRulerSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_pressed = true;
    m_dragged = false;
    m_pressX = event->position().x();
    updateValueFromPosition(m_pressX);
    event->accept();
}

void TiltRulerSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed) {
        return;
    }
    // The slop counts only until the first real movement. Once m_dragged is set, coming back close
    // to the press point still updates the value.
    if (!m_dragged && std::abs(event->position().x() - m_pressX) < kDragSlopPx) {
        return;
    }
    m_dragged = true;
    updateValueFromPosition(event->position().x());
    event->accept();
}

void TiltRulerSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        return;
    }
    // Both flags are cleared before the callback runs, so it finds the widget idle. The value
    // passed on is the one from the last press or move; the release position is not read.
    m_pressed = false;
    if (m_dragged) {
        m_dragged = false;
        if (m_onChangeEnd) {
            m_onChangeEnd(m_shown);
        }
    }
    event->accept();
}

void TiltRulerSlider::paintRuler(QPainter& painter) const
{
    const double bottom = height();
    // Even degrees only, so the ends at -45 and 45 carry no tick. The remainder of -40 by 10 is 0
    // in C++ as well, which makes the major ticks symmetrical around 0.
    for (int degrees = -44; degrees <= 44; degrees += 2) {
        const double x = xForValue(degrees);
        const bool major = degrees % 10 == 0;
        if (major) {
            painter.setPen(QPen(Qt::white, 1.5));
        } else {
            QColor grey = QColor::fromRgba(0xFF9E9E9E);
            grey.setAlphaF(0.6);
            painter.setPen(QPen(grey, 1.0));
        }
        const double length = major ? kMajorTickPx : kMinorTickPx;
        painter.drawLine(QPointF(x, bottom - length), QPointF(x, bottom));
    }
    // Drawn after the ticks so that the marker covers a tick at the same place.
    const double markerX = xForValue(m_shown);
    painter.setPen(QPen(m_markerColor, 3.0));
    painter.drawLine(QPointF(markerX, bottom - kMarkerPx), QPointF(markerX, bottom));
}

void TiltRulerSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRuler(painter);

    QFont font = painter.font();
    font.setPixelSize(kLabelFontPx);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    // At 45 degrees the marker stands 16 pixels from the right edge, and the box, 14 to the left
    // and 30 wide, ends exactly at that edge. Its bottom lies at 48 - 24 = 24, above the marker's
    // top at 28.
    const double boxLeft = xForValue(m_shown) - kLabelShiftLeftPx;
    const double boxBottom = height() - kLabelShiftUpPx;
    const QRectF box(boxLeft, 0, kLabelBoxWidthPx, boxBottom);
    const QString text = label();
    // A soft black shadow (70 %, blur about 2 px) under the white label.
    painter.setPen(QColor(0, 0, 0, 60));
    // Faint copies shifted by a pixel overlap into a blurred edge. The order matters: the white
    // text must come last to lie on top.
    for (const QPointF shift :
         {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1), QPointF(1, 1)}) {
        painter.drawText(box.translated(shift), Qt::AlignHCenter | Qt::AlignBottom, text);
    }
    painter.setPen(QColor(0, 0, 0, 178));
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignBottom, text);
    painter.setPen(Qt::white);
    painter.drawText(box.translated(0, -0.5), Qt::AlignHCenter | Qt::AlignBottom, text);
}

} // namespace orvanta
