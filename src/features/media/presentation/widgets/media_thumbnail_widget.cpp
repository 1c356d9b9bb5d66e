/*
 * Loads a picture through the shared cache and draws it scaled to the widget, with a child view on
 * top for loading, failure or the builder's own content. load() tries the cache's memory first and
 * shows a hit without a fade; otherwise it puts up the placeholder and hands over to fetch(),
 * whose coroutine ends in showLoaded() or showFailed(). ensureSharpness() reuses fetch() after a
 * load or a resize to swap in a sharper decode. A generation counter ties each answer to the load
 * that asked for it, so late answers are dropped.
 */
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"

#include "platform/async/fire_and_forget.h"
#include "platform/image/network_image_cache.h"
#include "src/features/media/presentation/widgets/media_image_error_widget.h"
#include "src/features/media/presentation/widgets/media_image_placeholder_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace orvanta {

MediaThumbnailWidget::MediaThumbnailWidget(const QString& url, QWidget* parent, Fit fit,
                                           int cornerRadiusPx, ImageBuilder builder)
    : QWidget(parent)
    , m_url(url)
    , m_fit(fit)
    , m_cornerRadiusPx(cornerRadiusPx)
    , m_builder(std::move(builder))
{
    setObjectName(QStringLiteral("MediaThumbnailWidget"));
    // With a picture already in memory the state is Loaded when the constructor returns, and
    // stateChanged has fired before anyone could connect, so a caller has to read state() after
    // construction.
    load();
}

MediaThumbnailWidget::~MediaThumbnailWidget() = default;

NetworkImageCache* MediaThumbnailWidget::cache()
{
    return NetworkImageCache::instance();
}

void MediaThumbnailWidget::reload()
{
    load();
}

QSize MediaThumbnailWidget::boxPx() const
{
    // Before it is placed, a widget's size is a default, not the one it will be shown at.
    if (!testAttribute(Qt::WA_Resized) && !isVisible()) {
        return {};
    }
    const qreal ratio = devicePixelRatioF();
    // Rounded up so that the decode is not a pixel short: a width of 101 at a ratio of 1.25 is
    // 126.25, which asks for 127.
    return QSize(static_cast<int>(std::ceil(width() * ratio)),
                 static_cast<int>(std::ceil(height() * ratio)));
}

void MediaThumbnailWidget::load()
{
    const quint64 generation = ++m_loadGeneration;
    m_sharpening = false;
    // A picture already decoded shows at once, without waiting for the event loop; before the
    // widget is placed any decoded size will do (it sharpens once placed).
    const QSize box = boxPx();
    const std::optional<ScaledPicture> inMemory =
        cache()->memoryPicture(m_url, box.isEmpty() ? QSize(1, 1) : box, pictureFit());
    if (inMemory) {
        m_fullSize = inMemory->fullSize;
        showLoaded(inMemory->image, false);
        return;
    }
    m_state = State::Loading;
    m_image = {};
    setStateWidget(new MediaImagePlaceholderWidget(this));
    update();
    if (!box.isEmpty()) {
        fetch(generation);
        return;
    }
    // Decoded once placed, at the size it is shown.
    QTimer::singleShot(0, this, [this, generation]() {
        if (m_loadGeneration == generation) {
            fetch(generation);
        }
    });
}

PictureFit MediaThumbnailWidget::pictureFit() const
{
    return m_fit == Fit::Cover ? PictureFit::Cover : PictureFit::Contain;
}

void MediaThumbnailWidget::fetch(quint64 generation)
{
    QSize box = boxPx();
    if (box.isEmpty()) {
        // Still unplaced after the turn of the event loop: the plain size is used, at least 1 x 1,
        // so the cache is not asked for an empty box.
        box = size().expandedTo(QSize(1, 1));
    }
    auto run = [](QPointer<MediaThumbnailWidget> self, QString url, quint64 generation, QSize box,
                  PictureFit fit) -> QCoro::Task<> {
        ScaledPicture picture;
        std::exception_ptr failure;
        try {
            picture = co_await cache()->getPicture(url, box, fit);
        } catch (...) {
            failure = std::current_exception();
        }
        // The widget may be gone or reloading by now. The check comes before m_sharpening is
        // touched, since after a reload that flag belongs to the newer load.
        if (!self || self->m_loadGeneration != generation) {
            co_return;
        }
        const bool sharpening = self->m_sharpening;
        self->m_sharpening = false;
        if (sharpening) {
            // The picture shown stays when a sharper one fails.
            if (!failure && !picture.image.isNull()) {
                self->m_image = picture.image;
                self->m_fullSize = picture.fullSize;
                self->update();
                // The widget may have grown during the decode, while the raised flag held back
                // further requests.
                self->ensureSharpness();
            }
            co_return;
        }
        if (failure) {
            self->showFailed(failure);
        } else {
            // Set before showLoaded(), which emits stateChanged, so that a listener reading
            // fullSize() gets this picture's size.
            self->m_fullSize = picture.fullSize;
            self->showLoaded(picture.image, true);
            self->ensureSharpness();
        }
    };
    fireAndForget(run(QPointer<MediaThumbnailWidget>(this), m_url, generation, box, pictureFit()));
}

void MediaThumbnailWidget::ensureSharpness()
{
    if (m_state != State::Loaded || m_sharpening || m_image.isNull()) {
        return;
    }
    const QSize box = boxPx();
    if (box.isEmpty() || !needsSharperDecode(m_image.size(), m_fullSize,
                                             coveringDecodeSize(m_fullSize, box, pictureFit()))) {
        return;
    }
    // Lets one sharper decode run at a time. The generation stays the same, because this is not a
    // new load and a reload must still outdate it.
    m_sharpening = true;
    fetch(m_loadGeneration);
}

void MediaThumbnailWidget::showLoaded(const QImage& image, bool fade)
{
    m_image = image;
    m_state = State::Loaded;
    setStateWidget(m_builder ? m_builder(m_image, this) : nullptr);
    if (fade) {
        if (!m_fade) {
            m_fade = new QVariantAnimation(this);
            m_fade->setStartValue(0.0);
            m_fade->setEndValue(1.0);
            m_fade->setDuration(kFadeInMs);
            connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
                m_opacity = value.toReal();
                update();
            });
        }
        m_opacity = 0.0;
        m_fade->start();
    } else {
        m_opacity = 1.0;
    }
    update();
    Q_EMIT stateChanged(m_state);
}

void MediaThumbnailWidget::showFailed(std::exception_ptr failure)
{
    m_image = {};
    m_fullSize = {};
    m_state = State::Failed;
    setStateWidget(new MediaImageErrorWidget(failure, this));
    update();
    Q_EMIT stateChanged(m_state);
}

void MediaThumbnailWidget::setStateWidget(QWidget* widget)
{
    if (m_stateWidget) {
        m_stateWidget->hide();
        // Deleted later because the call may come from the old view's own event handler; hidden at
        // once so that it does not cover its successor meanwhile.
        m_stateWidget->deleteLater();
    }
    m_stateWidget = widget;
    if (widget) {
        widget->setGeometry(rect());
        widget->show();
    }
}

void MediaThumbnailWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_stateWidget) {
        m_stateWidget->setGeometry(rect());
    }
    ensureSharpness();
}

void MediaThumbnailWidget::paintEvent(QPaintEvent*)
{
    if (m_state != State::Loaded || m_image.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(m_opacity);
    const QRectF box = rect();
    const QSizeF source = m_image.size();
    // Cover takes the larger ratio, Contain the smaller: a 400 x 400 image in a 200 x 100 box
    // scales by 0.5 to 200 x 200, starting at y = -50 and cut by the widget's edges, or by 0.25 to
    // 100 x 100, starting at x = 50.
    const qreal scale =
        m_fit == Fit::Cover
            ? std::max(box.width() / source.width(), box.height() / source.height())
            : std::min(box.width() / source.width(), box.height() / source.height());
    const QSizeF drawn = source * scale;
    const QRectF target(box.x() + (box.width() - drawn.width()) / 2.0,
                        box.y() + (box.height() - drawn.height()) / 2.0, drawn.width(),
                        drawn.height());
    if (m_cornerRadiusPx > 0) {
        QPainterPath clip;
        // Under Cover the image may reach past the box, so the box gets the round corners; under
        // Contain the picture itself does.
        clip.addRoundedRect(m_fit == Fit::Cover ? box : target, m_cornerRadiusPx, m_cornerRadiusPx);
        painter.setClipPath(clip);
    }
    painter.drawImage(target, m_image);
}

} // namespace orvanta
