/*
 * Fits one picture into the widget and turns wheel and left-drag input into a scale and an offset,
 * from which painting derives the target rectangle. Zooming, panning and resizing end in
 * clampOffset, so the offset stays within the range allowed for the current scale. Zooming and
 * resizing also check whether the decoded pixels still suffice, and may emit sharperWanted, to be
 * answered with setSharperImage. Painting uses a cached reduction of the picture, which both image
 * setters drop.
 */
#include "src/features/media/presentation/comparison/widgets/zoomable_image_view.h"

#include "platform/image/scaled_picture_decoder.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace orvanta {

ZoomableImageView::ZoomableImageView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ZoomableImageView"));
    // The fitted picture can leave margins that paintEvent does not fill, so the background must
    // still be drawn beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ZoomableImageView::setImage(QImage image, QSize fullSize)
{
    m_image = std::move(image);
    // Without a valid full size, the picture's own size counts as the full one.
    m_fullSize = fullSize.isValid() ? fullSize : m_image.size();
    m_reduced = QImage();
    resetZoom();
}

// The full size stays as setImage left it. The cached reduction must go, because reducedCopy
// compares only sizes and would otherwise keep showing the old pixels.
void ZoomableImageView::setSharperImage(QImage image)
{
    m_image = std::move(image);
    m_reduced = QImage();
    update();
}

QSize ZoomableImageView::shownPixels(double scale) const
{
    // A 400 x 300 view at pixel ratio 2 and scale 1.5 gives 1200 x 900. Scales below 1 count as 1,
    // so zooming out never lowers the wanted size.
    const QSizeF shown = QSizeF(size()) * devicePixelRatioF() * std::max(1.0, scale);
    return QSize(static_cast<int>(std::ceil(shown.width())),
                 static_cast<int>(std::ceil(shown.height())));
}

void ZoomableImageView::checkSharpness()
{
    if (m_image.isNull() || size().isEmpty()) {
        return;
    }
    const QSize wanted = coveringDecodeSize(m_fullSize, shownPixels(m_scale), PictureFit::Contain);
    if (needsSharperDecode(m_image.size(), m_fullSize, wanted)) {
        Q_EMIT sharperWanted();
    }
}

void ZoomableImageView::resetZoom()
{
    m_scale = 1.0;
    m_offset = QPointF();
    update();
}

QRectF ZoomableImageView::fittedRect() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        return {};
    }
    // A 4000 x 3000 picture in an 800 x 800 view becomes 800 x 600, placed 100 down.
    const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2.0, (height() - fitted.height()) / 2.0),
                  fitted);
}

void ZoomableImageView::zoomBy(double factor, QPointF around)
{
    const double next = std::clamp(m_scale * factor, kMinScale, kMaxScale);
    // At a limit nothing changes: 2.5 times 1.2 is clamped back to 2.5, so there is no repaint and
    // no sharpness check.
    if (next == m_scale) {
        return;
    }
    // The content point under `around` stays under it.
    const QPointF content = (around - m_offset) / m_scale;
    m_scale = next;
    // From scale 1 and offset 0, doubling around x = 100 gives 100 - 100 * 2 = -100. Clamping
    // comes afterwards and may shift that point.
    m_offset = around - content * m_scale;
    clampOffset();
    update();
    checkSharpness();
}

void ZoomableImageView::clampOffset()
{
    // The scaled view may not be dragged away from the edges; smaller than the view, it stays
    // centred.
    const auto clampAxis = [](double offset, double length, double scale) {
        const double scaled = length * scale;
        // A length of 800 at scale 0.8 takes 640, hence an offset of 80. At scale 2 it takes 1600
        // and the offset may run from -800 to 0.
        if (scaled <= length) {
            return (length - scaled) / 2.0;
        }
        return std::clamp(offset, length - scaled, 0.0);
    };
    m_offset.setX(clampAxis(m_offset.x(), width(), m_scale));
    m_offset.setY(clampAxis(m_offset.y(), height(), m_scale));
}

const QImage& ZoomableImageView::reducedCopy()
{
    const qreal ratio = devicePixelRatioF();
    const QSize wanted = (fittedRect().size() * ratio).toSize();
    if (wanted.isEmpty()) {
        m_reduced = QImage();
        return m_reduced;
    }
    // The size is the cache key: a resize or a new pixel ratio rebuilds the copy, while zooming
    // and panning reuse it.
    if (m_reduced.size() != wanted) {
        // Equal or larger than the picture itself: the picture is drawn as it is.
        if (wanted.width() >= m_image.width()) {
            m_reduced = m_image;
        } else if (m_image.width() > wanted.width() * 4) {
            // A large picture: a quick step to twice the size first, then the smooth one
            // (a smooth reduction of the whole picture at once takes far longer).
            m_reduced = m_image.scaled(wanted * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                            .scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        } else {
            m_reduced = m_image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        m_reduced.setDevicePixelRatio(1.0);
    }
    return m_reduced;
}

void ZoomableImageView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    const QRectF fitted = fittedRect();
    const QRectF target(m_offset + fitted.topLeft() * m_scale, fitted.size() * m_scale);
    const QImage& reduced = reducedCopy();
    const qreal ratio = devicePixelRatioF();
    // The reduced copy has enough pixels up to scale 1, and also when the picture itself holds no
    // more than the copy.
    if (m_scale <= 1.0 || reduced.width() >= m_image.width()) {
        painter.drawImage(target, reduced);
        return;
    }
    // Zoomed in: only the visible part, from the full picture.
    const QRectF visible = target.intersected(QRectF(rect()));
    if (visible.isEmpty()) {
        return;
    }
    // Picture pixels per view pixel: 4000 over a target 1600 wide is 2.5, so 100 view pixels into
    // the target is 250 in the picture. One factor serves both axes because the aspect ratio is
    // kept.
    const double perPixel = m_image.width() / target.width();
    const QRectF source((visible.left() - target.left()) * perPixel,
                        (visible.top() - target.top()) * perPixel, visible.width() * perPixel,
                        visible.height() * perPixel);
    // Drawing from a source much larger than the screen area wastes time: reduce that part
    // first to the device size it takes.
    const QSize device = (visible.size() * ratio).toSize();
    if (source.width() > device.width() * 2 && !device.isEmpty()) {
        const QImage part = m_image.copy(source.toAlignedRect())
                                .scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(visible, part);
    } else {
        painter.drawImage(visible, m_image, source);
    }
}

void ZoomableImageView::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 for a usual wheel notch, and finer wheels give fractions. A purely horizontal
    // turn gives 0 and is left to the parent.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0.0) {
        event->ignore();
        return;
    }
    // Powers make opposite turns cancel: 1.2 for a notch up, 1 / 1.2 for a notch down.
    zoomBy(std::pow(1.2, steps), event->position());
    event->accept();
}

void ZoomableImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_panFrom = event->position();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ZoomableImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_panFrom) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    m_offset += event->position() - *m_panFrom;
    // The start point advances even when clamping holds the picture back, so reversing the drag at
    // an edge moves it at once.
    m_panFrom = event->position();
    clampOffset();
    update();
}

void ZoomableImageView::mouseReleaseEvent(QMouseEvent* event)
{
    m_panFrom.reset();
    QWidget::mouseReleaseEvent(event);
}

void ZoomableImageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The offset is in view pixels, so its allowed range changes with the widget's size.
    clampOffset();
    checkSharpness();
}

} // namespace orvanta
