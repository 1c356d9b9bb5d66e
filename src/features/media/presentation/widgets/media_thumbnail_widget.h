#pragma once

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

#include "platform/image/scaled_picture_decoder.h"

class QVariantAnimation;

namespace orvanta {

class NetworkImageCache;

// A picture of the practice server, loaded through the network image cache (the address is the
// key). While it loads it shows the placeholder, when it fails the error tile, and once loaded
// the picture fading in over 200 ms, drawn to fill (cover) or to fit (contain) with rounded
// corners. A builder may put a view of its own over the loaded picture.
class MediaThumbnailWidget : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Loaded, Failed };
    enum class Fit { Cover, Contain };
    static constexpr int kFadeInMs = 200;

    // Makes the view shown over the loaded picture; it fills the widget.
    using ImageBuilder = std::function<QWidget*(const QImage& image, QWidget* parent)>;

    MediaThumbnailWidget(const QString& url, QWidget* parent, Fit fit = Fit::Cover,
                         int cornerRadiusPx = 0, ImageBuilder builder = {});
    ~MediaThumbnailWidget() override;

    const QString& url() const { return m_url; }
    State state() const { return m_state; }
    // The picture as decoded: no larger than needed to fill the widget's device pixels.
    const QImage& image() const { return m_image; }
    // The whole picture's size (invalid until loaded).
    QSize fullSize() const { return m_fullSize; }
    // Loads the address again (after an eviction, for example).
    void reload();

    // The cache every thumbnail uses; the process-wide one unless replaced (tests).
    static NetworkImageCache* cache();

Q_SIGNALS:
    void stateChanged(State state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    void fetch(quint64 generation);
    // Decodes again, sharper, when the widget has grown past the decoded picture.
    void ensureSharpness();
    QSize boxPx() const;
    PictureFit pictureFit() const;
    void showLoaded(const QImage& image, bool fade);
    void showFailed(std::exception_ptr failure);
    void setStateWidget(QWidget* widget);

    QString m_url;
    Fit m_fit = Fit::Cover;
    int m_cornerRadiusPx = 0;
    ImageBuilder m_builder;
    State m_state = State::Loading;
    QImage m_image;
    QSize m_fullSize;
    bool m_sharpening = false;
    // The placeholder, the error tile or the builder's view.
    QPointer<QWidget> m_stateWidget;
    QVariantAnimation* m_fade = nullptr;
    qreal m_opacity = 1.0;
    quint64 m_loadGeneration = 0;
};

} // namespace orvanta
