/*
 * Paints a window picture scaled into the widget and lets the user drag a rectangle over it. A
 * left press starts the rectangle and pointer moves stretch it; these steps, like a new picture,
 * send rectangleChanged so that a listener can read rectangle() again. The rectangle is kept in
 * widget coordinates and not in picture pixels, so its reader has to map it with the widget's
 * size.
 */
#include "src/features/image_processing/external_source_capture/presentation/widgets/capture_drawing_area.h"

#include "src/features/image_processing/external_source_capture/presentation/utils/capture_area_geometry.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvanta {

CaptureDrawingArea::CaptureDrawingArea(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CaptureDrawingArea"));
    setCursor(Qt::CrossCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CaptureDrawingArea::setCapture(const QImage& picture)
{
    m_picture = picture;
    m_rectangle.reset();
    update();
    Q_EMIT rectangleChanged();
}

void CaptureDrawingArea::setPreferredSize(const QSize& size)
{
    m_preferredSize = size;
    updateGeometry();
}

void CaptureDrawingArea::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.setPen(QColor(0x75, 0x75, 0x75));
        painter.drawText(rect(), Qt::AlignCenter, kNoCapture);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF picture = fittedPictureRect(QSizeF(size()), m_picture.width(), m_picture.height());
    painter.drawImage(picture, m_picture);
    if (m_rectangle) {
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill(Qt::red);
        fill.setAlphaF(0.12);
        painter.fillRect(*m_rectangle, fill);
        painter.setPen(QPen(Qt::red, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(*m_rectangle);
    }
}

void CaptureDrawingArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_picture.isNull()) {
        return;
    }
    const QPointF start = event->position();
    // A press replaces the earlier rectangle. A click without a drag leaves this 1 x 1 one, which
    // still counts as drawn.
    m_rectangle = QRectF(start, QSizeF(1, 1));
    update();
    Q_EMIT rectangleChanged();
}

void CaptureDrawingArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_rectangle) {
        return;
    }
    // The current top-left corner and the pointer are two opposite corners.
    const QPointF anchor = m_rectangle->topLeft();
    const QPointF pointer = event->position();
    // Taking the smaller and the larger coordinates keeps width and height from going negative: a
    // corner at (100, 80) and a pointer at (40, 120) give (40, 80) to (100, 120).
    m_rectangle =
        QRectF(QPointF(std::min(anchor.x(), pointer.x()), std::min(anchor.y(), pointer.y())),
               QPointF(std::max(anchor.x(), pointer.x()), std::max(anchor.y(), pointer.y())));
    update();
    Q_EMIT rectangleChanged();
}

} // namespace orvanta
