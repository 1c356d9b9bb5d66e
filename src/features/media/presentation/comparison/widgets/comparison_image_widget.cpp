/*
 * Shows one compared picture, moving from thumbnail to decoded preview to, possibly, a retouched
 * version. The work runs in static coroutines that hold the widget through a QPointer and check it
 * again after waiting, since the widget may be destroyed meanwhile. decodeShown is the shared
 * step: it waits for a size, then decodes on a worker, and loadPreview, sharpenPicture and
 * showEdited decide whether its result still applies. m_edited is what they compare to spot a
 * result that has been overtaken. The retouch button hangs on a single animated value,
 * m_retouchShown.
 */
#include "src/features/media/presentation/comparison/widgets/comparison_image_widget.h"

#include "platform/async/fire_and_forget.h"
#include "platform/async/wake_up.h"
#include "platform/image/network_image_cache.h"
#include "platform/image/scaled_picture_decoder.h"
#include "platform/widgets/material_icons.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/features/auth/presentation/widgets/progress_ring.h"
#include "src/features/home/presentation/utils/home_navigation.h"
#include "src/features/media/presentation/comparison/pages/comparison_image_edit_page.h"
#include "src/features/media/presentation/comparison/widgets/zoomable_image_view.h"
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"

#include <QCoroFuture>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtConcurrent>

#include <cmath>

namespace orvanta {

namespace {
// Over the thumbnail while the preview is not there: black at 30 % with a white progress
// ring while it loads, black at 70 % with a white error icon once it failed.
class PreviewVeil : public QWidget {
public:
    explicit PreviewVeil(QWidget* parent)
        : QWidget(parent)
    {
        // The veil covers the whole widget, so mouse events have to pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QVBoxLayout(this);
        m_ring = new ProgressRing(32, 3, Qt::white, this);
        layout->addWidget(m_ring, 0, Qt::AlignCenter);
        m_error = new QLabel(this);
        m_error->setObjectName(QStringLiteral("ComparisonPreviewError"));
        m_error->setPixmap(MaterialIcons::pixmap(QStringLiteral("error_outline"), 40, Qt::white,
                                                 devicePixelRatioF()));
        layout->addWidget(m_error, 0, Qt::AlignCenter);
        // Sets the starting look; it uses both the ring and the label, so it comes after they are
        // made.
        setFailed(false);
    }

    void setFailed(bool failed)
    {
        m_failed = failed;
        m_ring->setVisible(!failed);
        m_error->setVisible(failed);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The alpha runs from 0 to 255: 70 % is 178.5, rounded to 179, and 30 % is 76.5, rounded
        // to 77.
        painter.fillRect(rect(), QColor(0, 0, 0, m_failed ? 179 : 77));
    }

private:
    ProgressRing* m_ring = nullptr;
    QLabel* m_error = nullptr;
    bool m_failed = false;
};
} // namespace

ComparisonImageWidget::ComparisonImageWidget(QString thumbnailUrl, QString previewUrl,
                                             bool hideControls, QWidget* parent)
    : QWidget(parent)
    , m_thumbnailUrl(std::move(thumbnailUrl))
    , m_previewUrl(std::move(previewUrl))
    , m_hideControls(hideControls)
{
    setObjectName(QStringLiteral("ComparisonImageWidget"));
    m_thumbnail =
        new MediaThumbnailWidget(m_thumbnailUrl, this, MediaThumbnailWidget::Fit::Contain);
    m_thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Siblings made later are stacked higher: the veil lies over the thumbnail, and the viewer
    // stays hidden until it has a picture.
    m_veil = new PreviewVeil(this);
    m_viewer = new ZoomableImageView(this);
    m_viewer->hide();

    m_retouch = new QPushButton(QStringLiteral("Retouche"), this);
    m_retouch->setObjectName(QStringLiteral("ComparisonRetouchButton"));
    m_retouch->setIcon(MaterialIcons::icon(QStringLiteral("tune"), 18, Qt::white));
    m_retouch->setCursor(Qt::PointingHandCursor);
    m_retouch->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: "
                       "18px; padding: 8px 18px; font-size: 14px; font-weight: 600; }"
                       "QPushButton:hover { background: %2; }")
            .arg(AppThemeData::primary().name(), AppThemeData::primary().lighter(115).name()));
    m_retouch->adjustSize();
    m_retouchOpacity = new QGraphicsOpacityEffect(m_retouch);
    m_retouchOpacity->setOpacity(0.0);
    m_retouch->setGraphicsEffect(m_retouchOpacity);
    m_retouch->hide();
    m_retouchAnimation = new QVariantAnimation(this);
    m_retouchAnimation->setDuration(kButtonSlideMs);
    m_retouchAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    // Each animation step only stores the value; placeButton turns it into position, opacity and
    // visibility.
    connect(m_retouchAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) {
                m_retouchShown = value.toReal();
                placeButton();
            });
    connect(m_retouch, &QPushButton::clicked, this, [this]() { fireAndForget(openEditor()); });

    // One sharper decode runs at a time, and only once there is a picture to sharpen. Requests
    // made meanwhile are dropped; sharpenPicture clears the flag when its decode is over.
    connect(m_viewer, &ZoomableImageView::sharperWanted, this, [this]() {
        if (!m_sharpening && (m_edited || m_previewState == PreviewState::Loaded)) {
            m_sharpening = true;
            fireAndForget(sharpenPicture(QPointer<ComparisonImageWidget>(this)));
        }
    });

    // Started before any layout has run: the download can begin now, while the decoding waits in
    // decodeShown for a size.
    fireAndForget(loadPreview(QPointer<ComparisonImageWidget>(this), m_previewUrl));
}

bool ComparisonImageWidget::isPlaced() const
{
    // size() alone does not tell, because a new QWidget already reports a default size. Qt sets
    // WA_Resized once a size has been given explicitly.
    return testAttribute(Qt::WA_Resized) && !size().isEmpty();
}

QSize ComparisonImageWidget::previewBoxPx(double scale) const
{
    const QSize box = size();
    // A zoom below 1 counts as 1. A box of 333 x 200 at a pixel ratio of 1.25 and zoom 1 asks for
    // 416.25 x 250, rounded up to 417 x 250 so that the picture never falls short of the box.
    const double ratio = devicePixelRatioF() * std::max(1.0, scale);
    return QSize(static_cast<int>(std::ceil(box.width() * ratio)),
                 static_cast<int>(std::ceil(box.height() * ratio)));
}

QCoro::Task<ScaledPicture> ComparisonImageWidget::decodeShown(QPointer<ComparisonImageWidget> self,
                                                              std::optional<QByteArray> edited,
                                                              QString url, double scale)
{
    ScaledPicture picture;
    // Whatever fails in here, download or decoding, ends as a null picture, so callers test the
    // image and need no handler of their own.
    try {
        QString path;
        // Retouched bytes are already in memory; the stored file is needed only for the preview.
        if (!edited) {
            QCoro::Task<QString> storing = NetworkImageCache::instance()->getSingleFile(url);
            path = co_await std::move(storing);
        }
        if (!self) {
            co_return picture;
        }
        if (!self->isPlaced()) {
            // Its layout has not run yet, so the size it will be shown at is not known: the
            // picture is decoded once it is.
            WakeUp placed;
            // Two signals can end the wait: the widget getting its size, or its destruction,
            // without which the coroutine would wait for ever. Both are queued, so it resumes from
            // the event loop and not in the middle of resizeEvent or the destructor.
            QObject::connect(
                self.data(), &ComparisonImageWidget::placed, placed.context(),
                [&placed]() { placed.wake(); }, Qt::QueuedConnection);
            QObject::connect(
                self.data(), &QObject::destroyed, placed.context(), [&placed]() { placed.wake(); },
                Qt::QueuedConnection);
            co_await placed;
            if (!self) {
                co_return picture;
            }
        }
        // Decoded at the size shown (a picture declaring more pixels than the limit is refused
        // before any decoding), on a worker.
        const QSize box = self->previewBoxPx(scale);
        // The box is worked out beforehand and the lambda holds copies only: a widget must not be
        // touched from a worker thread, and this one may be gone before the decoding ends.
        QFuture<ScaledPicture> decoding = QtConcurrent::run([path, edited, box]() {
            return edited ? decodeScaledPicture(*edited, box, PictureFit::Contain)
                          : decodeScaledPictureFile(path, box, PictureFit::Contain);
        });
        picture = co_await decoding;
    } catch (...) {
        picture = ScaledPicture();
    }
    co_return picture;
}

QCoro::Task<> ComparisonImageWidget::loadPreview(QPointer<ComparisonImageWidget> self, QString url)
{
    QCoro::Task<ScaledPicture> decoding = decodeShown(self, std::nullopt, url, 1.0);
    const ScaledPicture picture = co_await std::move(decoding);
    // A retouched picture set while the preview was loading takes precedence, so the late preview
    // is dropped.
    if (!self || self->m_edited) {
        co_return;
    }
    if (picture.image.isNull()) {
        self->setPreviewState(PreviewState::Failed);
        co_return;
    }
    // The viewer is filled and shown before the state changes, so whoever hears
    // previewStateChanged finds the picture in place.
    self->m_viewer->setImage(picture.image, picture.fullSize);
    self->showPicture(true);
    self->setPreviewState(PreviewState::Loaded);
}

QCoro::Task<> ComparisonImageWidget::sharpenPicture(QPointer<ComparisonImageWidget> self)
{
    // Ahead to the largest zoom once magnified, so that zooming further stays sharp.
    const double scale = self->m_viewer->scale() > 1.0 ? ZoomableImageView::kMaxScale : 1.0;
    // A copy from before the wait, compared with m_edited afterwards to see whether the picture
    // was retouched in between.
    const std::optional<QByteArray> edited = self->m_edited;
    QCoro::Task<ScaledPicture> decoding = decodeShown(self, edited, self->m_previewUrl, scale);
    const ScaledPicture picture = co_await std::move(decoding);
    if (!self) {
        co_return;
    }
    // Cleared before the result is judged, so a failed or outdated decode does not block later
    // requests. The check below also drops a result no wider than the picture already shown, as it
    // would add no detail.
    self->m_sharpening = false;
    // A failed sharper decode leaves the picture shown as it was; one of a picture retouched
    // since is not that picture any more.
    if (self->m_edited != edited || picture.image.isNull() ||
        picture.image.width() <= self->m_viewer->image().width()) {
        co_return;
    }
    self->m_viewer->setSharperImage(picture.image);
}

QCoro::Task<> ComparisonImageWidget::showEdited(QPointer<ComparisonImageWidget> self,
                                                QByteArray edited)
{
    const std::optional<QByteArray> before = self->m_edited;
    // Set before decoding: a preview or sharper decode still under way then sees the change and
    // gives way to this picture.
    self->m_edited = edited;
    QCoro::Task<ScaledPicture> decoding = decodeShown(self, edited, self->m_previewUrl, 1.0);
    const ScaledPicture picture = co_await std::move(decoding);
    // If another retouch came in during the decoding, m_edited holds that one, and this older
    // result must not cover it.
    if (!self || self->m_edited != edited) {
        co_return;
    }
    if (picture.image.isNull()) {
        // Bytes that do not decode change nothing.
        self->m_edited = before;
        co_return;
    }
    self->m_viewer->setImage(picture.image, picture.fullSize);
    // No fade here, so the retouched picture is in view at once.
    self->showPicture(false);
}

QCoro::Task<QByteArray> ComparisonImageWidget::loadPreviewBytes(QString url)
{
    // Unlike in decodeShown, a failure is passed on: openEditor catches it and shows it to the
    // user.
    QCoro::Task<QByteArray> reading = NetworkImageCache::instance()->getBytes(url);
    const QByteArray bytes = co_await std::move(reading);
    co_return bytes;
}

void ComparisonImageWidget::setPreviewState(PreviewState state)
{
    m_previewState = state;
    // m_veil is declared as a plain QWidget because PreviewVeil is local to this source. The cast
    // holds as long as the constructor puts nothing else there.
    static_cast<PreviewVeil*>(m_veil)->setFailed(state == PreviewState::Failed);
    Q_EMIT previewStateChanged(state);
}

void ComparisonImageWidget::showPicture(bool fade)
{
    m_viewer->show();
    // Put below its siblings so that the retouch button stays on top and can be clicked.
    m_viewer->lower();
    m_thumbnail->hide();
    m_veil->hide();
    if (!fade) {
        // Removing the effect also deletes it, and with it the fade animation it owns, so a fade
        // still running cannot leave the new picture half transparent.
        m_viewer->setGraphicsEffect(nullptr);
        return;
    }
    auto* opacity = new QGraphicsOpacityEffect(m_viewer);
    opacity->setOpacity(0.0);
    m_viewer->setGraphicsEffect(opacity);
    // Owned by the effect, so the animation cannot outlive the object whose opacity it sets.
    auto* animation = new QVariantAnimation(opacity);
    animation->setDuration(kPreviewFadeMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, opacity,
            [opacity](const QVariant& value) { opacity->setOpacity(value.toReal()); });
    QPointer<ZoomableImageView> viewer = m_viewer;
    // The effect is taken off once the picture is opaque; left on, it would make every repaint
    // during zoom and pan go through an offscreen pixmap.
    connect(animation, &QVariantAnimation::finished, m_viewer, [viewer]() {
        if (viewer) {
            viewer->setGraphicsEffect(nullptr);
        }
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<> ComparisonImageWidget::openEditor()
{
    QPointer<ComparisonImageWidget> self(this);
    QByteArray bytes;
    // Kept for later instead of being reported in the handler, so that the check for a destroyed
    // widget comes first after success and failure alike.
    std::exception_ptr failure;
    // A further retouch starts from the last retouched bytes, so the changes add up.
    if (m_edited) {
        bytes = *m_edited;
    } else {
        try {
            QCoro::Task<QByteArray> reading = loadPreviewBytes(m_previewUrl);
            bytes = co_await std::move(reading);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        SnackbarController::showErrorSnackbar(self, failure);
        co_return;
    }
    Navigator* navigator = navigatorOf(self);
    if (!navigator) {
        co_return;
    }
    QCoro::Task<std::optional<QByteArray>> editing =
        ComparisonImageEditPage::open(navigator, bytes);
    const std::optional<QByteArray> edited = co_await std::move(editing);
    // Without a result from the editor, the picture shown and m_edited stay as they are.
    if (!self || !edited) {
        co_return;
    }
    QCoro::Task<> showing = showEdited(self, *edited);
    co_await std::move(showing);
}

void ComparisonImageWidget::setHideControls(bool hide)
{
    m_hideControls = hide;
    if (hide) {
        // At once: the capture must never hold the button, not even fading out.
        m_hovered = false;
        // setHovered(false) would start a fade, so the animation is stopped and the value set to 0
        // directly. m_hovered is reset too, otherwise the next setHovered(true) would be taken for
        // no change.
        m_retouchAnimation->stop();
        m_retouchShown = 0.0;
        placeButton();
    } else if (underMouse()) {
        // No enter event comes for a pointer that is already inside, so the button is brought back
        // here.
        setHovered(true);
    }
}

void ComparisonImageWidget::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (!m_hideControls) {
        setHovered(true);
    }
}

void ComparisonImageWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Needs no check of m_hideControls: hiding has already reset m_hovered, so the call returns at
    // once.
    setHovered(false);
}

void ComparisonImageWidget::setHovered(bool hovered)
{
    if (hovered == m_hovered) {
        return;
    }
    m_hovered = hovered;
    m_retouchAnimation->stop();
    // Starts from the value reached so far, so a change of direction does not jump: leaving at 0.4
    // runs from 0.4 down to 0.
    m_retouchAnimation->setStartValue(m_retouchShown);
    m_retouchAnimation->setEndValue(hovered ? 1.0 : 0.0);
    m_retouchAnimation->start();
}

void ComparisonImageWidget::placeButton()
{
    m_retouch->adjustSize();
    const QSize button = m_retouch->size();
    // With a height of 400 and a button 36 high, the rest position is 400 - 16 - 36 = 348. At a
    // shown value of 0 the button sits 24 lower, at 372, and at 0.5 it is at 360.
    const int restY = height() - kButtonBottomGapPx - button.height();
    const int y = restY + qRound((1.0 - m_retouchShown) * kButtonSlidePx);
    m_retouch->move((width() - button.width()) / 2, y);
    m_retouchOpacity->setOpacity(m_retouchShown);
    // A fully transparent button would still take clicks, so it is hidden at 0.
    m_retouch->setVisible(m_retouchShown > 0.0);
    m_retouch->raise();
}

void ComparisonImageWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The children are in no layout; their geometry follows the widget from here.
    m_thumbnail->setGeometry(rect());
    m_veil->setGeometry(rect());
    m_viewer->setGeometry(rect());
    placeButton();
    if (isPlaced()) {
        // Emitted at each resize to a size that is not empty, not just the first; a decode waiting
        // in decodeShown is woken by it.
        Q_EMIT placed();
    }
}

} // namespace orvanta
