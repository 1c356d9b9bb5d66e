/*
 * Paints the toast signs as shapes on a 24-unit grid scaled to the requested size. The two round
 * signs share one helper that prepares a transparent pixmap, fills the disc and passes the painter
 * to a callback for the mark. The close cross has no disc and strokes its lines straight onto the
 * transparent pixmap.
 */
#include "platform/widgets/toast_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace orvanta {

namespace {
QPixmap canvas(int sizePx, qreal devicePixelRatio)
{
    // A ratio of zero or less counts as 1. At ratio 1.5, a size of 24 gives 36 x 36 device pixels,
    // while painting still uses coordinates from 0 to 24.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QPixmap pixmap(QSize(sizePx, sizePx) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A disc inset like the Material signs (2 px of 24), with a mark in markColor.
template <typename Mark>
QPixmap disc(int sizePx, const QColor& color, const QColor& markColor, qreal ratio, Mark mark)
{
    QPixmap pixmap = canvas(sizePx, ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = sizePx / 24.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(2 * unit, 2 * unit, 20 * unit, 20 * unit));
    painter.setBrush(markColor);
    // The mark inherits the absent pen and the markColor brush, so it must be made of filled
    // shapes; plain lines would not appear.
    mark(painter, unit);
    return pixmap;
}
} // namespace

QPixmap ToastIcons::errorSign(int sizePx, const QColor& color, const QColor& markColor,
                              qreal devicePixelRatio)
{
    return disc(sizePx, color, markColor, devicePixelRatio, [](QPainter& painter, qreal unit) {
        painter.drawRoundedRect(QRectF(11 * unit, 6.5 * unit, 2 * unit, 7.5 * unit), unit, unit);
        painter.drawEllipse(QRectF(10.9 * unit, 15.6 * unit, 2.2 * unit, 2.2 * unit));
    });
}

QPixmap ToastIcons::informationSign(int sizePx, const QColor& color, const QColor& markColor,
                                    qreal devicePixelRatio)
{
    return disc(sizePx, color, markColor, devicePixelRatio, [](QPainter& painter, qreal unit) {
        painter.drawEllipse(QRectF(10.9 * unit, 6.2 * unit, 2.2 * unit, 2.2 * unit));
        painter.drawRoundedRect(QRectF(11 * unit, 10 * unit, 2 * unit, 7.8 * unit), unit, unit);
    });
}

QIcon ToastIcons::closeIcon(int sizePx, const QColor& color, qreal devicePixelRatio)
{
    QPixmap pixmap = canvas(sizePx, devicePixelRatio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = sizePx / 24.0;
    QPen pen(color, 2.0 * unit);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(6.5 * unit, 6.5 * unit), QPointF(17.5 * unit, 17.5 * unit));
    painter.drawLine(QPointF(17.5 * unit, 6.5 * unit), QPointF(6.5 * unit, 17.5 * unit));
    // Painting ends before the icon takes the pixmap.
    painter.end();
    return QIcon(pixmap);
}

} // namespace orvanta
