/*
 * Builds the picture pages, the buttons over them and the thumbnail strip, and keeps them in step
 * with one shared index. Buttons, keys, thumbnails and the pager's reports go through setIndex,
 * which just writes the slot; the subscription then runs onIndexChanged, which resets the zoom at
 * once and moves strip and pager on a later event loop turn. The pages share one zoom transform,
 * so only the page at the index is interactive. Pager and strip scroller sit in no layout: the
 * event filter sizes them when their containers resize.
 */
#include "src/features/media/presentation/slideshow/sections/slideshow_section_data.h"

#include "platform/navigation/back_action.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/material_icons.h"
#include "src/core/di/service_locator.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/media/domain/usecases/get_media_url_use_case.h"
#include "src/features/media/presentation/slideshow/providers/slideshow_provider.h"
#include "src/features/media/presentation/slideshow/widgets/slideshow_pager.h"
#include "src/features/media/presentation/slideshow/widgets/slideshow_picture_view.h"
#include "src/features/media/presentation/slideshow/widgets/slideshow_thumbnail_widget.h"
#include "src/features/media/presentation/slideshow/widgets/slideshow_zoom_transform.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// The button refuses focus so that a click on it leaves the arrow keys with the section. Without a
// tooltip, as for previous and next, the object name serves as the accessible name. The 22 px
// radius is half of the 44 px side, which makes the hover background a circle.
QToolButton* overlayButton(QWidget* parent, const char* name, const QString& icon,
                           const QString& tooltip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(MaterialIcons::icon(icon, 28, Qt::white, QColor(255, 255, 255, 70)));
    button->setIconSize(QSize(28, 28));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip.isEmpty() ? QString::fromLatin1(name) : tooltip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    // 8 px of padding around the icon.
    button->setFixedSize(44, 44);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 22px; background: transparent; }"
                       "QToolButton:hover:enabled { background: rgba(255, 255, 255, 30); }"));
    return button;
}

} // namespace

SlideshowSectionData::SlideshowSectionData(QList<MediaEntity> medias, PatientEntity patient,
                                           QWidget* parent)
    : QWidget(parent)
    , m_medias(std::move(medias))
    , m_patient(std::move(patient))
{
    setObjectName(QStringLiteral("SlideshowSectionData"));
    // Takes the keys at once; focus traversal passes it by.
    setFocusPolicy(Qt::ClickFocus);
    try {
        m_userId = sl().get<GetCurrentIdUseCase>()->execute();
    } catch (...) {
        // Nobody signed in: the pictures show their error panels.
    }
    AppScope& scope = AppScope::instance();
    m_indexSlot = scope.read(slideshowCurrentIndexStateProvider());
    m_fullscreenSlot = scope.read(slideshowIsFullscreenStateProvider());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_pageArea = new QWidget(this);
    m_pageArea->setObjectName(QStringLiteral("SlideshowPageArea"));
    m_pageArea->installEventFilter(this);
    column->addWidget(m_pageArea, 1);

    // Created before the pager gets its pages, because buildPage hands this one transform to every
    // picture view.
    m_zoom = new SlideshowZoomTransform(this);
    m_pager = new SlideshowPager(m_indexSlot->state(), m_pageArea);
    m_pager->setPageBuilder(
        [this](int index, QWidget* pageParent) { return buildPage(index, pageParent); });
    // Builds the first pages at once through the builder set above. The signal is connected
    // afterwards, and a reset emits no page change, so building does not write the index slot.
    m_pager->resetPages(static_cast<int>(m_medias.size()));
    connect(m_pager, &SlideshowPager::currentPageChanged, this,
            &SlideshowSectionData::onPageReported);

    m_previous = overlayButton(m_pageArea, "SlideshowPreviousButton",
                               QStringLiteral("arrow_back_ios_new"), QString());
    connect(m_previous, &QToolButton::clicked, this, [this]() {
        if (index() > 0) {
            setIndex(index() - 1);
        }
    });
    m_next = overlayButton(m_pageArea, "SlideshowNextButton", QStringLiteral("arrow_forward_ios"),
                           QString());
    connect(m_next, &QToolButton::clicked, this, [this]() {
        if (index() < m_medias.size() - 1) {
            setIndex(index() + 1);
        }
    });
    m_exitFullscreen =
        overlayButton(m_pageArea, "SlideshowExitFullscreenButton",
                      QStringLiteral("fullscreen_exit"), QStringLiteral("Quitter le plein écran"));
    // In full screen (no bar, so no back arrow) the way back leaves full screen.
    markAsBackAction(m_exitFullscreen);
    connect(m_exitFullscreen, &QToolButton::clicked, this,
            [this]() { m_fullscreenSlot->setState(false); });

    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    m_divider->setAttribute(Qt::WA_StyledBackground);
    m_divider->setStyleSheet(QStringLiteral("background: #424242;"));
    column->addWidget(m_divider);

    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("SlideshowThumbnailStrip"));
    m_strip->setFixedHeight(kStripHeightPx);
    m_strip->installEventFilter(this);
    m_stripScroll = new QScrollArea(m_strip);
    m_stripScroll->setFrameShape(QFrame::NoFrame);
    // Hidden or not, the scroll bar still holds the range and the value that the wheel, the jumps
    // and the animation work on.
    m_stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stripScroll->setWidgetResizable(false);
    m_stripScroll->setFocusPolicy(Qt::NoFocus);
    // Black under the thumbnails (a style sheet would reach the thumbnails too).
    QPalette black = m_stripScroll->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_stripScroll->setPalette(black);
    m_stripScroll->viewport()->setPalette(black);
    m_stripScroll->viewport()->setAutoFillBackground(true);
    m_stripScroll->viewport()->installEventFilter(this);
    m_stripContent = new QWidget();
    m_stripContent->setObjectName(QStringLiteral("SlideshowStripContent"));
    // The scroll area takes ownership of the content here, which is why it was created without a
    // parent.
    m_stripScroll->setWidget(m_stripContent);
    // Has to follow setWidget, which turns autoFillBackground on; the content must stay unpainted
    // for the viewport's black to show through.
    m_stripContent->setAutoFillBackground(false);
    m_stripAnimation = new QPropertyAnimation(m_stripScroll->horizontalScrollBar(), "value", this);
    m_stripAnimation->setDuration(kStripScrollMs);
    m_stripAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    column->addWidget(m_strip);

    rebuildStrip();
    m_indexSubscription =
        StateSubscription(m_indexSlot, [this](int next) { onIndexChanged(next); });
    m_fullscreenSubscription = StateSubscription(
        m_fullscreenSlot, [this](bool fullscreen) { onFullscreenChanged(fullscreen); }, true);
    updateControls();

    // After the first frame: publish the page controller and place the strip on the index.
    QTimer::singleShot(0, this, [this]() {
        m_pageController = std::make_shared<SlideshowPageController>();
        // The controller goes into an application-wide slot and can outlive this widget, so its
        // callbacks hold a guarded pointer: once the pager is gone they answer 0.0 or do nothing.
        QPointer<SlideshowPager> pager(m_pager);
        m_pageController->attach(
            SlideshowPageController::Client{[pager]() { return pager ? pager->position() : 0.0; },
                                            [pager](int page, int durationMs) {
                                                if (pager) {
                                                    pager->animateToPage(page, durationMs);
                                                }
                                            }});
        AppScope::instance().read(slideshowPageControllerProvider())->setState(m_pageController);
        // From here on layoutStrip schedules its own scrolling; before this point the placement
        // below is the one that counts.
        m_published = true;
        scrollToIndex(index(), false);
    });
}

SlideshowSectionData::~SlideshowSectionData()
{
    // The slot keeps the controller; detached, it moves nothing.
    if (m_pageController) {
        m_pageController->detach();
    }
}

int SlideshowSectionData::index() const
{
    return m_indexSlot->state();
}

void SlideshowSectionData::setIndex(int index)
{
    m_indexSlot->setState(index);
}

// Returns an empty string when the use case can't be obtained or throws, so a failing address
// never stops a page from being built.
QString SlideshowSectionData::previewUrl(const MediaEntity& media) const
{
    try {
        return sl().get<GetMediaUrlUseCase>()->getPreviewUrl(media, m_patient.id, m_userId);
    } catch (...) {
        return {};
    }
}

QString SlideshowSectionData::thumbnailUrl(const MediaEntity& media) const
{
    try {
        return sl().get<GetMediaUrlUseCase>()->getThumbnailUrl(media, m_patient.id, m_userId);
    } catch (...) {
        return {};
    }
}

// Called by the pager whenever a page comes near the shown position, so it can run long after
// construction. The index must lie inside m_medias, which holds as long as the pager's count is
// the size of that list. A page built beside the shown one starts non-interactive and is switched
// on by updateControls when the index reaches it.
QWidget* SlideshowSectionData::buildPage(int index, QWidget* parent)
{
    const MediaEntity& media = m_medias.at(index);
    auto* view = new SlideshowPictureView(previewUrl(media), thumbnailUrl(media), m_zoom, parent);
    view->setProperty("pageIndex", index);
    view->setInteractive(index == this->index());
    connect(view, &SlideshowPictureView::interactionUpdated, this,
            [this, index]() { onInteraction(index); });
    return view;
}

SlideshowPictureView* SlideshowSectionData::pageView(int index) const
{
    return qobject_cast<SlideshowPictureView*>(m_pager->pageWidget(index));
}

// An equal list returns early and keeps the built pages and the current zoom. Otherwise m_medias
// is replaced first, because resetPages calls buildPage straight away and would read pictures from
// the old list. The index is not touched here.
void SlideshowSectionData::setMedias(QList<MediaEntity> medias)
{
    if (medias == m_medias) {
        return;
    }
    m_medias = std::move(medias);
    m_pager->resetPages(static_cast<int>(m_medias.size()));
    rebuildStrip();
    updateControls();
}

// When a move started by onIndexChanged ends, the pager reports the page the index already holds;
// the first test ends that loop.
void SlideshowSectionData::onPageReported(int page)
{
    if (page == index() || m_turnPending) {
        return;
    }
    setIndex(page);
}

// The move waits for the next event loop turn and reads the index again there, so several changes
// in a row lead to the latest one instead of to each in turn. The zoom can't wait: the next page
// shares the transform and would slide in magnified.
void SlideshowSectionData::onIndexChanged(int index)
{
    resetZoomAndPan();
    updateControls();
    m_turnPending = true;
    QTimer::singleShot(0, this, [this]() {
        m_turnPending = false;
        const int shown = this->index();
        scrollToIndex(shown, true);
        const std::optional<int> moving = m_pager->moveTarget();
        // A swipe that passes the middle between pages 2 and 3 sets the index to 3 while the pager
        // already counts 3 as current, so nothing is started and the drag goes on. The second test
        // covers a change back: with the index at 4 and then 3 again, the pager may still count 3
        // as current but be heading for 4, and needs a new move.
        if (m_pager->currentPage() != shown || (moving && *moving != shown)) {
            m_pager->animateToPage(shown, kPageMoveMs);
        }
    });
    Q_UNUSED(index);
}

void SlideshowSectionData::resetZoomAndPan()
{
    m_zoomed = false;
    m_zoom->reset();
    // Set directly, because onInteraction acts only when m_zoomed changes, and that flag has just
    // been cleared.
    m_pager->setSwipeEnabled(true);
}

void SlideshowSectionData::onInteraction(int page)
{
    if (page != index()) {
        return;
    }
    const double scale = m_zoom->maxAxisScale();
    if ((m_zoomed && scale <= 1.0) || (!m_zoomed && scale > 1.0)) {
        m_zoomed = scale > 1.0;
        m_pager->setSwipeEnabled(!m_zoomed);
    }
}

// Hiding the divider and the strip lets the layout give their height to the page area; its resize
// then reaches the pager through eventFilter.
void SlideshowSectionData::onFullscreenChanged(bool fullscreen)
{
    m_divider->setVisible(!fullscreen);
    m_strip->setVisible(!fullscreen);
    m_exitFullscreen->setVisible(fullscreen);
    placeOverlays();
}

// Safe to call at any time after the strip is built: with an empty list count - 1 is -1 and both
// buttons are disabled. Pages not built at present are skipped, since buildPage gives them the
// right state later.
void SlideshowSectionData::updateControls()
{
    const int shown = index();
    const int count = static_cast<int>(m_medias.size());
    m_previous->setEnabled(shown > 0);
    m_next->setEnabled(shown < count - 1);
    for (int i = 0; i < m_thumbnails.size(); ++i) {
        m_thumbnails.at(i)->setShown(i == shown);
    }
    for (int i = 0; i < count; ++i) {
        if (SlideshowPictureView* view = pageView(i)) {
            view->setInteractive(i == shown);
        }
    }
}

void SlideshowSectionData::keyPressEvent(QKeyEvent* event)
{
    const int shown = index();
    const int count = static_cast<int>(m_medias.size());
    // A held key moves by one picture: its repeats are not acted on.
    if (event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Left && shown > 0) {
        setIndex(shown - 1);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Right && shown < count - 1) {
        setIndex(shown + 1);
        event->accept();
        return;
    }
    // Left on the first picture, Right on the last one and other keys are passed on to the parent
    // widget.
    event->ignore();
}

void SlideshowSectionData::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Keys go only to the widget that has the focus, so the arrows would do nothing until a click
    // without this.
    setFocus(Qt::OtherFocusReason);
    placeOverlays();
}

// Gives the pager and the strip their sizes and turns wheel movement over the strip into sideways
// scrolling. The filter is installed on the page area before the pager exists, hence the test on
// both pointers.
bool SlideshowSectionData::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_pager || !m_stripScroll) {
        // Still being built.
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_pageArea && event->type() == QEvent::Resize) {
        m_pager->setGeometry(m_pageArea->rect());
        placeOverlays();
    } else if (watched == m_strip && event->type() == QEvent::Resize) {
        layoutStrip();
    } else if (watched == m_stripScroll->viewport() && event->type() == QEvent::Wheel) {
        // A vertical wheel scrolls the strip sideways.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        QScrollBar* bar = m_stripScroll->horizontalScrollBar();
        // A running animation would overwrite the wheel's value at its next tick. A wheel step of
        // -120 takes the bar from 300 to 420, and the bar itself limits the value to its range.
        // Returning true keeps the scroll area from handling the same event again.
        m_stripAnimation->stop();
        bar->setValue(bar->value() - step);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The buttons belong to no layout and are placed by hand after each resize. In an area of 800 by
// 600 the 44 px buttons land at (0, 278), (756, 278) and, for leaving full screen, (748, 8).
// Raising them keeps them above the pager, which covers the whole area.
void SlideshowSectionData::placeOverlays()
{
    const QRect area = m_pageArea->rect();
    const int middle = area.height() / 2;
    m_previous->move(0, middle - m_previous->height() / 2);
    m_next->move(area.width() - m_next->width(), middle - m_next->height() / 2);
    m_exitFullscreen->move(area.width() - m_exitFullscreen->width() - 8, 8);
    m_previous->raise();
    m_next->raise();
    m_exitFullscreen->raise();
}

bool SlideshowSectionData::stripOverflows(int count, int sidePx, int availableWidthPx)
{
    // The extra step at the end equals the two 4 px paddings that layoutStrip adds to the row, so
    // both agree on when the row fits. With a side of 72 and 800 px available, 9 thumbnails need
    // 728 and fit, while 10 need 808 and overflow.
    return count * (sidePx + kThumbnailStepExtraPx) + kThumbnailStepExtraPx > availableWidthPx;
}

// With a side of 72 and a viewport of 800, index 10 gives 10 * 80 - (400 - 36) = 436. Index 2
// gives -204, which is limited to the minimum, so the first thumbnails leave the strip at its
// start. The inner max keeps the upper bound from falling below the lower one, which std::clamp
// requires.
int SlideshowSectionData::stripScrollTarget(int index, int sidePx, int viewportWidthPx,
                                            int minExtentPx, int maxExtentPx)
{
    const double target =
        index * (sidePx + kThumbnailStepExtraPx) - (viewportWidthPx / 2.0 - sidePx / 2.0);
    return std::clamp(static_cast<int>(std::lround(target)), minExtentPx,
                      std::max(minExtentPx, maxExtentPx));
}

// Each thumbnail's click handler captures its position in the list, so a changed list needs new
// thumbnails rather than updated ones.
void SlideshowSectionData::rebuildStrip()
{
    qDeleteAll(m_thumbnails);
    m_thumbnails.clear();
    m_side = kStripHeightPx - 2 * kStripPaddingPx;
    const int shown = index();
    for (int i = 0; i < m_medias.size(); ++i) {
        const MediaEntity& media = m_medias.at(i);
        auto* thumbnail = new SlideshowThumbnailWidget(
            media, thumbnailUrl(media), i == shown, m_side, [this, i]() { setIndex(i); },
            m_stripContent);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        thumbnail->show();
        m_thumbnails.append(thumbnail);
    }
    layoutStrip();
}

// Runs on every resize of the strip and after each rebuild. Three thumbnails in 800 px make a row
// of 240 starting at 280; twelve make a row of 960 in a content of 968, starting at the 4 px
// padding.
void SlideshowSectionData::layoutStrip()
{
    const int available = m_strip->width();
    const int count = static_cast<int>(m_thumbnails.size());
    m_overflows = stripOverflows(count, m_side, available);
    const int step = m_side + kThumbnailStepExtraPx;
    const int rowWidth = count * step;
    const int contentWidth = std::max(available, rowWidth + 2 * kStripPaddingPx);
    m_stripScroll->setGeometry(m_strip->rect());
    m_stripContent->setFixedSize(contentWidth, kStripHeightPx);
    // Centred when it fits, from the left edge when it scrolls.
    const int left = m_overflows ? kStripPaddingPx : (contentWidth - rowWidth) / 2;
    for (int i = 0; i < count; ++i) {
        SlideshowThumbnailWidget* thumbnail = m_thumbnails.at(i);
        thumbnail->move(left + i * step + (step - thumbnail->width()) / 2, kStripPaddingPx);
    }
    if (m_published) {
        // Deferred so that the scroll bar's range has followed the new content and viewport sizes
        // before the target is limited to it.
        QTimer::singleShot(0, this, [this]() { scrollToIndex(index(), true); });
    }
}

// Does nothing while the row fits. The first scroll that does take place jumps even when animation
// is asked for, so the strip doesn't run across from its start; that may come late, if the row
// overflows only after a resize or a longer list.
void SlideshowSectionData::scrollToIndex(int index, bool animated)
{
    if (!m_overflows || m_side <= 0) {
        return;
    }
    QScrollBar* bar = m_stripScroll->horizontalScrollBar();
    const int target = stripScrollTarget(index, m_side, m_stripScroll->viewport()->width(),
                                         bar->minimum(), bar->maximum());
    if (!animated || m_firstScrollPending) {
        m_stripAnimation->stop();
        bar->setValue(target);
        m_firstScrollPending = false;
        return;
    }
    m_stripAnimation->stop();
    // Starting from the bar's present value lets a new index take over a scroll halfway without a
    // jump.
    m_stripAnimation->setStartValue(bar->value());
    m_stripAnimation->setEndValue(target);
    m_stripAnimation->start();
}

} // namespace orvanta
