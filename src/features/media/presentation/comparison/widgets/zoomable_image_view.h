#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QWidget>

#include <optional>

namespace orvanta {

// One picture, contained (wholly visible, centred), that the user zooms with the wheel (around
// the pointer) and pans by dragging, on its own, between 0.8 and 2.5 times. The picture may be
// decoded smaller than it is (at the size shown): when the view is zoomed or grown past it,
// sharperWanted asks for a sharper one, which replaces it without touching the zoom. A reduced
// copy at the shown size is kept, so drawing (and capturing) a large picture stays cheap; when
// zoomed in the visible part is drawn from the picture.
class ZoomableImageView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.8;
    static constexpr double kMaxScale = 2.5;

    explicit ZoomableImageView(QWidget* parent);

    // A picture shown whole; with fullSize, a picture decoded smaller than it is.
    void setImage(QImage image, QSize fullSize = {});
    // The same picture decoded sharper: the zoom and pan stay.
    void setSharperImage(QImage image);
    const QImage& image() const { return m_image; }
    QSize fullSize() const { return m_fullSize; }
    // The device pixels the whole picture takes at a scale (the view's own by default).
    QSize shownPixels(double scale) const;
    double scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    // Zooms by factor around a point of the view, within the limits.
    void zoomBy(double factor, QPointF around);
    void resetZoom();
    // Where the contained picture sits at scale 1.
    QRectF fittedRect() const;

Q_SIGNALS:
    // The picture is shown noticeably larger than it was decoded, and it is larger itself.
    void sharperWanted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void clampOffset();
    void checkSharpness();
    const QImage& reducedCopy();

    QImage m_image;
    QSize m_fullSize;
    QImage m_reduced;
    double m_scale = 1.0;
    // Translation of the view's content, in view pixels.
    QPointF m_offset;
    std::optional<QPointF> m_panFrom;
};

} // namespace orvanta
