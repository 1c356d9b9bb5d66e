#include "src/features/auth/presentation/widgets/app_icon_avatar.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace orvanta {

namespace {

// The icon shows on the first window: read as the PNG it is, by Qt's own reader. A reader left
// to find the format would first load every image format plug-in (and the libraries they bring)
// to ask each whether it reads PNG.
QPixmap loadIcon()
{
    QImageReader reader(QString::fromLatin1(AppIconAvatar::kIconResource), "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

AppIconAvatar::AppIconAvatar(int radiusPx, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_radiusPx(radiusPx)
    , m_color(color)
    , m_icon(loadIcon())
{
    setObjectName(QStringLiteral("AppIconAvatar"));
    setFixedSize(2 * radiusPx, 2 * radiusPx);
}

void AppIconAvatar::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF disc(0, 0, 2.0 * m_radiusPx, 2.0 * m_radiusPx);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(disc);
    if (!m_icon.isNull()) {
        QPainterPath circle;
        circle.addEllipse(disc);
        painter.setClipPath(circle);
        painter.drawPixmap(disc, m_icon, QRectF(m_icon.rect()));
    }
}

} // namespace orvanta
