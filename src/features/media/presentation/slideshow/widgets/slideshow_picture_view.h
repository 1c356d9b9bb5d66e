#pragma once

#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QLabel;

class QVariantAnimation;

namespace orvanta {

class SlideshowZoomTransform;

// One page of the slideshow: the picture's preview fitted inside the page (contain), fading in
// over 100 ms, under the view's shared zoom and pan. While the preview loads, its thumbnail
// shows under a 30 % black veil with a progress ring; when it fails, the thumbnail under a 70 %
// veil with "Erreur de chargement" and "Réessayer", which evicts both addresses from the image
// cache and loads them again.
//
// The preview is decoded at the size it is shown (sharper once zoomed in), so that large
// previews turn quickly; both addresses come through the network image cache, and an eviction
// of either reloads the page.
class SlideshowPictureView : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Loaded, Failed };
    static constexpr int kFadeInMs = 100;

    SlideshowPictureView(QString previewUrl, QString thumbnailUrl, SlideshowZoomTransform* zoom,
                         QWidget* parent);
    ~SlideshowPictureView() override;

    State state() const { return m_state; }
    const QString& previewUrl() const { return m_previewUrl; }
    const QString& thumbnailUrl() const { return m_thumbnailUrl; }
    // The decoded preview as it is drawn (null until loaded).
    const QImage& previewImage() const { return m_preview; }
    bool hasThumbnail() const { return !m_thumbnail.isNull(); }
    QPushButton* retryButton() const { return m_retry; }

    // Only the shown page takes zoom and pan gestures.
    void setInteractive(bool interactive) { m_interactive = interactive; }

    // Loads both addresses again.
    void reload();
    // Evicts both addresses from the image cache, then loads them again.
    void retry();

    // Zooms by a factor around a point of the page, within the scale limits.
    void zoomAt(QPointF point, double factor);

Q_SIGNALS:
    void stateChanged(SlideshowPictureView::State state);
    // The page was painted with its preview for the first time since it was loaded.
    void previewPainted();
    // A zoom or pan gesture changed the shared transform.
    void interactionUpdated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void loadThumbnail(quint64 generation);
    void loadPreview(quint64 generation, QSize targetPx);
    QSize targetPixels(double scale) const;
    void ensureSharpness();
    void setState(State state);
    void showOverlay();
    void clampTransform();
    QRectF containRect(QSize source) const;

    QString m_previewUrl;
    QString m_thumbnailUrl;
    QPointer<SlideshowZoomTransform> m_zoom;
    State m_state = State::Loading;
    QImage m_preview;
    QImage m_thumbnail;
    QSize m_nativeSize;
    QSize m_decodingPx;
    bool m_interactive = false;
    bool m_panning = false;
    bool m_previewPaintPending = false;
    QPointF m_panLast;
    quint64 m_generation = 0;
    qreal m_previewOpacity = 1.0;
    qreal m_thumbnailOpacity = 1.0;
    QVariantAnimation* m_previewFade = nullptr;
    QVariantAnimation* m_thumbnailFade = nullptr;
    QPointer<QWidget> m_overlay;
    QPointer<QPushButton> m_retry;
};

} // namespace orvanta
