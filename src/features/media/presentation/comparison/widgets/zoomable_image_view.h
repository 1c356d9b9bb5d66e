#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <optional>

namespace orvanta {

// One picture, contained (wholly visible, centred), that the user zooms with the wheel (around
// the pointer) and pans by dragging, on its own, between 0.8 and 2.5 times. A reduced copy at
// the shown size is kept, so drawing (and capturing) a large picture stays cheap; when zoomed in
// the visible part is drawn from the full picture.
class ZoomableImageView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.8;
    static constexpr double kMaxScale = 2.5;

    explicit ZoomableImageView(QWidget* parent);

    void setImage(QImage image);
    const QImage& image() const { return m_image; }
    double scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    // Zooms by factor around a point of the view, within the limits.
    void zoomBy(double factor, QPointF around);
    void resetZoom();
    // Where the contained picture sits at scale 1.
    QRectF fittedRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void clampOffset();
    const QImage& reducedCopy();

    QImage m_image;
    QImage m_reduced;
    double m_scale = 1.0;
    // Translation of the view's content, in view pixels.
    QPointF m_offset;
    std::optional<QPointF> m_panFrom;
};

} // namespace orvanta
