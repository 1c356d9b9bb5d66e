/*
 * Loads one slideshow picture as two images, a thumbnail and a preview, and paints them under a
 * zoom transform it is handed. reload() starts both loads under a new generation number, and a
 * coroutine drops its result when the widget is gone or the number has moved on. The outcome of
 * the preview drives setState(), which rebuilds the veil over the page. Zoom changes, resizes and
 * finished decodes end in ensureSharpness(), which asks for a larger decode when the one held is
 * too small. Wheel and drag gestures edit the transform, then pass it through clampTransform().
 */
#include "src/features/media/presentation/slideshow/widgets/slideshow_picture_view.h"

#include "platform/async/fire_and_forget.h"
#include "platform/image/network_image_cache.h"
#include "platform/image/scaled_picture_decoder.h"
#include "platform/widgets/material_icons.h"
#include "src/features/auth/presentation/widgets/progress_ring.h"
#include "src/features/media/presentation/slideshow/widgets/slideshow_zoom_transform.h"

#include <QCoroFuture>
#include <QDebug>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

constexpr double kLoadingVeil = 0.3;
constexpr double kFailedVeil = 0.7;
// A wheel notch (120) zooms by about 20 %.
constexpr double kWheelZoomBase = 1.0015;

// A veil over the whole page, optionally with content in the middle.
class Veil : public QWidget {
public:
    Veil(double alpha, QWidget* parent)
        : QWidget(parent)
        , m_alpha(alpha)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The alpha is a share from 0 to 1, scaled to the 0 to 255 range of QColor: 0.2 would give
        // 51.
        painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(std::lround(m_alpha * 255))));
    }

private:
    double m_alpha = 0.0;
};

} // namespace

SlideshowPictureView::SlideshowPictureView(QString previewUrl, QString thumbnailUrl,
                                           SlideshowZoomTransform* zoom, QWidget* parent)
    : QWidget(parent)
    , m_previewUrl(std::move(previewUrl))
    , m_thumbnailUrl(std::move(thumbnailUrl))
    , m_zoom(zoom)
{
    setObjectName(QStringLiteral("SlideshowPictureView"));
    m_previewFade = new QVariantAnimation(this);
    m_previewFade->setStartValue(0.0);
    m_previewFade->setEndValue(1.0);
    m_previewFade->setDuration(kFadeInMs);
    connect(m_previewFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_previewOpacity = value.toReal();
        update();
    });
    m_thumbnailFade = new QVariantAnimation(this);
    m_thumbnailFade->setStartValue(0.0);
    m_thumbnailFade->setEndValue(1.0);
    m_thumbnailFade->setDuration(kFadeInMs);
    connect(m_thumbnailFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_thumbnailOpacity = value.toReal();
        update();
    });
    // The zoom may be null: the page then shows the fitted picture and leaves wheel and drag
    // events to its parent.
    if (m_zoom) {
        // Gesture code only writes the transform; the repaint it needs comes from this signal.
        connect(m_zoom, &SlideshowZoomTransform::changed, this, [this]() {
            update();
            ensureSharpness();
        });
    }
    // A retouched or retried picture: its old copies are gone from the cache, load it anew.
    connect(NetworkImageCache::instance(), &NetworkImageCache::evicted, this,
            [this](const QString& url) {
                if (url.isEmpty() || url == m_previewUrl || url == m_thumbnailUrl) {
                    reload();
                }
            });
    // Once placed, so that the preview is decoded at the size it is shown.
    QTimer::singleShot(0, this, [this]() {
        // A generation above 0 means that a reload has already run before this timer fired, so the
        // first load is not started twice.
        if (m_generation == 0) {
            reload();
        }
    });
}

SlideshowPictureView::~SlideshowPictureView() = default;

// Gives the device pixels needed to fill the page at a zoom scale: an 800 x 600 page with a pixel
// ratio of 1.5 and a scale of 2 needs 2400 x 1800. Scales below 1 count as 1, so a reduced page
// asks for no smaller picture.
QSize SlideshowPictureView::targetPixels(double scale) const
{
    QSize box = size();
    // Without a size yet, the available area of the screen stands in for the page.
    if (box.isEmpty()) {
        const QScreen* shown = screen();
        box = shown ? shown->availableSize() : QSize(1920, 1080);
    }
    const double ratio = devicePixelRatioF() * std::max(1.0, scale);
    return QSize(static_cast<int>(std::ceil(box.width() * ratio)),
                 static_cast<int>(std::ceil(box.height() * ratio)));
}

void SlideshowPictureView::reload()
{
    // Raised before anything is started, so that loads still running find another number and drop
    // their results.
    const quint64 generation = ++m_generation;
    // With no preview held, the next decode counts as a first one: it fades in when it succeeds
    // and shows the error veil when it fails.
    m_preview = {};
    m_decodingPx = {};
    m_previewPaintPending = false;
    setState(State::Loading);
    loadThumbnail(generation);
    loadPreview(generation, targetPixels(1.0));
}

void SlideshowPictureView::retry()
{
    // The lambda captures nothing on purpose: parameters are copied into the coroutine frame,
    // while captures would die with the closure when retry() returns. The QPointer turns null if
    // the page is deleted during a removal.
    auto run = [](QPointer<SlideshowPictureView> self, QString preview,
                  QString thumbnail) -> QCoro::Task<> {
        NetworkImageCache* cache = NetworkImageCache::instance();
        QCoro::Task<> first = cache->removeFile(preview);
        co_await std::move(first);
        QCoro::Task<> second = cache->removeFile(thumbnail);
        co_await std::move(second);
        if (self) {
            // Comes after both removals, so that the new loads do not pick up copies about to be
            // removed.
            self->reload();
        }
    };
    fireAndForget(run(QPointer<SlideshowPictureView>(this), m_previewUrl, m_thumbnailUrl));
}

void SlideshowPictureView::loadThumbnail(quint64 generation)
{
    NetworkImageCache* cache = NetworkImageCache::instance();
    const QImage inMemory = cache->memoryImage(m_thumbnailUrl);
    // A thumbnail in memory is shown at once at full opacity; one that has to be fetched fades in.
    if (!inMemory.isNull()) {
        m_thumbnail = inMemory;
        m_thumbnailOpacity = 1.0;
        update();
        return;
    }
    m_thumbnail = {};
    auto run = [](QPointer<SlideshowPictureView> self, QString url,
                  quint64 generation) -> QCoro::Task<> {
        QImage image;
        try {
            image = co_await NetworkImageCache::instance()->getImage(url);
        } catch (...) {
            // No thumbnail: the veil shows over the black page.
        }
        // The pointer is tested first, since the generation can only be read from a living page. A
        // failed fetch ends here too, as its image stayed null.
        if (!self || self->m_generation != generation || image.isNull()) {
            co_return;
        }
        self->m_thumbnail = image;
        // Each step of the fade repaints the page, so no separate update is needed.
        self->m_thumbnailFade->start();
    };
    fireAndForget(run(QPointer<SlideshowPictureView>(this), m_thumbnailUrl, generation));
}

void SlideshowPictureView::loadPreview(quint64 generation, QSize targetPx)
{
    // Remembered for ensureSharpness(), which compares it with the preview held to tell whether
    // this request has been answered.
    m_decodingPx = targetPx;
    auto run = [](QPointer<SlideshowPictureView> self, QString url, quint64 generation,
                  QSize targetPx) -> QCoro::Task<> {
        ScaledPicture decoded;
        try {
            const QString path = co_await NetworkImageCache::instance()->getSingleFile(url);
            // A picture declaring more pixels than the limit is refused before any decoding.
            QFuture<ScaledPicture> decoding = QtConcurrent::run([path, targetPx]() {
                // Runs on a pool thread, so it gets copies of the path and the size and does not
                // touch the widget.
                return decodeScaledPictureFile(path, targetPx, PictureFit::Contain);
            });
            decoded = co_await decoding;
        } catch (const std::exception& error) {
            // The image stays null, so an exception takes the same path below as a decode that
            // returned no picture.
            decoded.error = QString::fromUtf8(error.what());
        }
        if (!self || self->m_generation != generation) {
            co_return;
        }
        if (decoded.image.isNull()) {
            // A sharper decoding that failed leaves the picture shown as it was.
            if (self->m_preview.isNull()) {
                qWarning().noquote()
                    << "The slideshow preview could not be loaded:" << decoded.error;
                self->setState(State::Failed);
            }
            co_return;
        }
        // Read before the preview is replaced: the first decode changes the state and fades in,
        // while a sharper one takes its place without a new fade.
        const bool first = self->m_preview.isNull();
        self->m_preview = decoded.image;
        self->m_nativeSize = decoded.fullSize;
        self->m_previewPaintPending = first;
        if (first) {
            self->setState(State::Loaded);
            self->m_previewOpacity = 0.0;
            self->m_previewFade->start();
        }
        self->update();
        // The page may have been zoomed or resized during the decode, when such calls returned
        // early; this one catches up.
        self->ensureSharpness();
    };
    fireAndForget(run(QPointer<SlideshowPictureView>(this), m_previewUrl, generation, targetPx));
}

// Starts a new preview decode when the shown size has outgrown the one held. It keeps the current
// generation, so a thumbnail still loading stays valid and a later reload() cancels both.
void SlideshowPictureView::ensureSharpness()
{
    if (m_preview.isNull() || !m_nativeSize.isValid()) {
        return;
    }
    const double scale = m_zoom ? std::max(1.0, m_zoom->maxAxisScale()) : 1.0;
    const QSize wanted = coveringDecodeSize(m_nativeSize, targetPixels(scale), PictureFit::Contain);
    const QSize requested = coveringDecodeSize(m_nativeSize, m_decodingPx, PictureFit::Contain);
    // No flag marks a running decode. The size the last request should yield is compared with the
    // preview held, and a difference means its answer is still awaited.
    const bool pending = requested != m_preview.size();
    if (pending) {
        return;
    }
    if (needsSharperDecode(m_preview.size(), m_nativeSize, wanted)) {
        // Once magnified, decode ahead to the largest zoom so that zooming further stays sharp.
        loadPreview(m_generation,
                    targetPixels(scale > 1.0 ? SlideshowZoomTransform::kMaxScale : 1.0));
    }
}

void SlideshowPictureView::setState(State state)
{
    // The overlay is rebuilt even when the state stays the same, but the signal is sent only for a
    // change. It goes last, so that slots already find the new veil and retry button.
    const bool changed = state != m_state;
    m_state = state;
    showOverlay();
    if (changed) {
        Q_EMIT stateChanged(state);
    }
}

void SlideshowPictureView::showOverlay()
{
    // Hidden at once but deleted later, because the old veil can hold the retry button whose click
    // is still being handled.
    if (m_overlay) {
        m_overlay->hide();
        m_overlay->deleteLater();
    }
    m_overlay = nullptr;
    m_retry = nullptr;
    if (m_state == State::Loaded) {
        return;
    }
    auto* veil = new Veil(m_state == State::Loading ? kLoadingVeil : kFailedVeil, this);
    veil->setObjectName(m_state == State::Loading ? QStringLiteral("SlideshowLoadingVeil")
                                                  : QStringLiteral("SlideshowErrorVeil"));
    auto* column = new QVBoxLayout(veil);
    column->addStretch(1);
    if (m_state == State::Loading) {
        column->addWidget(new ProgressRing(36, 4, Qt::white, veil), 0, Qt::AlignCenter);
        // Gestures over a loading page go to the pager.
        veil->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else {
        auto* icon = new QLabel(veil);
        icon->setPixmap(
            MaterialIcons::pixmap(QStringLiteral("error"), 48, Qt::white, devicePixelRatioF()));
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon, 0, Qt::AlignCenter);
        column->addSpacing(8);
        auto* text = new QLabel(QStringLiteral("Erreur de chargement"), veil);
        text->setObjectName(QStringLiteral("SlideshowErrorText"));
        text->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text, 0, Qt::AlignCenter);
        column->addSpacing(8);
        m_retry = new QPushButton(QStringLiteral("Réessayer"), veil);
        m_retry->setObjectName(QStringLiteral("SlideshowRetryButton"));
        m_retry->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), 16, Qt::white));
        m_retry->setIconSize(QSize(16, 16));
        m_retry->setCursor(Qt::PointingHandCursor);
        // A click on the button leaves the keyboard focus where it was.
        m_retry->setFocusPolicy(Qt::NoFocus);
        m_retry->setStyleSheet(QStringLiteral(
            "QPushButton { background: rgba(255, 255, 255, 51); color: white; border: none;"
            " border-radius: 18px; padding: 8px 18px; font-size: 14px; }"
            "QPushButton:hover { background: rgba(255, 255, 255, 80); }"));
        connect(m_retry, &QPushButton::clicked, this, [this]() { retry(); });
        column->addWidget(m_retry, 0, Qt::AlignCenter);
    }
    column->addStretch(1);
    // resizeEvent() only follows later size changes, so the first geometry is set here. A child
    // added to a visible parent also stays hidden until it is shown.
    veil->setGeometry(rect());
    veil->show();
    m_overlay = veil;
}

// Fits a source by the smaller of the two ratios and centres it: 400 x 200 in an 800 x 600 page
// gives min(2, 3) = 2, so 800 x 400 placed 100 down. An empty source or page gives an empty
// rectangle.
QRectF SlideshowPictureView::containRect(QSize source) const
{
    const QRectF box = rect();
    if (source.isEmpty() || box.isEmpty()) {
        return {};
    }
    const double scale = std::min(box.width() / source.width(), box.height() / source.height());
    const QSizeF drawn = QSizeF(source) * scale;
    return QRectF(box.x() + (box.width() - drawn.width()) / 2.0,
                  box.y() + (box.height() - drawn.height()) / 2.0, drawn.width(), drawn.height());
}

void SlideshowPictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_zoom) {
        painter.setTransform(m_zoom->value());
    }
    // The thumbnail stays underneath until the preview is fully opaque, so that the fade blends
    // the two pictures.
    const bool previewOpaque = !m_preview.isNull() && m_previewOpacity >= 1.0;
    if (!m_thumbnail.isNull() && !previewOpaque) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(m_thumbnailOpacity);
        painter.drawImage(containRect(m_thumbnail.size()), m_thumbnail);
    }
    if (!m_preview.isNull()) {
        const QRectF target = containRect(m_preview.size());
        // Device pixels covered on screen: a target 800 wide at a ratio of 1.5 and a zoom of 2
        // covers 2400. The margin below absorbs the rounding of decode sizes.
        const QSizeF shownPx =
            target.size() * devicePixelRatioF() * (m_zoom ? m_zoom->maxAxisScale() : 1.0);
        // Drawn 1:1 when it was decoded at the size shown; smoothed otherwise.
        const bool exact = std::abs(shownPx.width() - m_preview.width()) < 1.5 &&
                           std::abs(shownPx.height() - m_preview.height()) < 1.5;
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
        painter.setOpacity(m_previewOpacity);
        painter.drawImage(target, m_preview);
        if (m_previewPaintPending) {
            // Cleared before the signal, so that a repaint caused by a slot does not report again.
            // The preview may still be fading in at this point.
            m_previewPaintPending = false;
            Q_EMIT previewPainted();
        }
    }
}

void SlideshowPictureView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_overlay) {
        m_overlay->setGeometry(rect());
    }
    // The limits of the pan depend on the page size, so the offset is corrected before sharpness
    // is checked.
    clampTransform();
    ensureSharpness();
}

void SlideshowPictureView::zoomAt(QPointF point, double factor)
{
    if (!m_zoom || factor <= 0.0) {
        return;
    }
    const double current = m_zoom->maxAxisScale();
    const double next = std::clamp(current * factor, SlideshowZoomTransform::kMinScale,
                                   SlideshowZoomTransform::kMaxScale);
    if (std::abs(next - current) < 1e-9) {
        return;
    }
    // The factor left after the limits, which is smaller than the one asked for when a limit cuts
    // it.
    const double applied = next / current;
    // Scale around the point: it stays under the pointer.
    QTransform around;
    // Qt applies these calls to a point from last to first: move the point to the origin, scale,
    // move back. Around x = 100 with a factor of 2, 100 stays at 100 and 110 goes to 120.
    around.translate(point.x(), point.y());
    around.scale(applied, applied);
    around.translate(-point.x(), -point.y());
    // The existing transform applies first, then the scaling, because the point is given in page
    // coordinates.
    m_zoom->setValue(m_zoom->value() * around);
    clampTransform();
    Q_EMIT interactionUpdated();
}

void SlideshowPictureView::clampTransform()
{
    if (!m_zoom) {
        return;
    }
    const double scale = m_zoom->maxAxisScale();
    const QTransform value = m_zoom->value();
    const double w = width();
    const double h = height();
    double dx = value.dx();
    double dy = value.dy();
    // The magnified page never leaves a gap at an edge; a reduced one stays centred.
    if (scale >= 1.0) {
        // On a page 1000 wide at scale 2, dx stays between -1000 and 0. A scale of at least 1
        // keeps the lower bound from passing the upper one, which std::clamp requires.
        dx = std::clamp(dx, w - scale * w, 0.0);
        dy = std::clamp(dy, h - scale * h, 0.0);
    } else {
        // At scale 0.5 a page 1000 wide gets dx = 250, leaving equal margins.
        dx = (w - scale * w) / 2.0;
        dy = (h - scale * h) / 2.0;
    }
    // Rebuilt from one scale for both axes and the offset; other parts of the matrix are not kept.
    m_zoom->setValue(QTransform(scale, 0, 0, scale, dx, dy));
}

void SlideshowPictureView::wheelEvent(QWheelEvent* event)
{
    if (!m_interactive || !m_zoom) {
        event->ignore();
        return;
    }
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    // The power makes steps add up: eight deltas of 15 zoom as much as one of 120, and -120 undoes
    // 120 unless a limit was hit.
    zoomAt(event->position(), std::pow(kWheelZoomBase, delta));
    event->accept();
}

void SlideshowPictureView::mousePressEvent(QMouseEvent* event)
{
    // Without magnification a drag belongs to the pager (a swipe).
    if (!m_interactive || !m_zoom || m_zoom->maxAxisScale() <= 1.0 ||
        event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_panning = true;
    m_panLast = event->position();
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void SlideshowPictureView::mouseMoveEvent(QMouseEvent* event)
{
    // Interactivity is not tested again here or on release, so a pan already begun can finish
    // after it is switched off.
    if (!m_panning || !m_zoom) {
        event->ignore();
        return;
    }
    const QPointF delta = event->position() - m_panLast;
    // Follows the pointer even when the clamp holds the picture back, so that reversing the drag
    // moves it at once.
    m_panLast = event->position();
    QTransform moved = m_zoom->value();
    // The offset is added to the matrix directly, so 10 pixels of drag move the picture by 10 at
    // any zoom; QTransform::translate() would multiply them by the scale.
    moved.setMatrix(moved.m11(), moved.m12(), moved.m13(), moved.m21(), moved.m22(), moved.m23(),
                    moved.dx() + delta.x(), moved.dy() + delta.y(), moved.m33());
    m_zoom->setValue(moved);
    clampTransform();
    Q_EMIT interactionUpdated();
}

void SlideshowPictureView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_panning) {
        event->ignore();
        return;
    }
    m_panning = false;
    unsetCursor();
    Q_EMIT interactionUpdated();
}

} // namespace orvanta
