/*
 * Builds the black slideshow page, an app bar above the picture section, and opens it as a route.
 * open() pushes the page, starts the flight of the tapped tile's picture and then waits until the
 * route ends. The page shares two slots with the rest of the slideshow: it follows the full-screen
 * slot to show or hide its bar, and it writes its start index into the index slot once the event
 * loop runs.
 */
#include "src/features/media/presentation/slideshow/pages/slideshow_page.h"

#include "platform/navigation/navigator.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/hero_flight.h"
#include "src/features/home/presentation/utils/home_navigation.h"
#include "src/features/media/presentation/slideshow/providers/slideshow_provider.h"
#include "src/features/media/presentation/slideshow/sections/slideshow_app_bar.h"
#include "src/features/media/presentation/slideshow/sections/slideshow_section_data.h"
#include "src/features/media/presentation/slideshow/sections/slideshow_section_state.h"
#include "src/features/media/presentation/slideshow/widgets/slideshow_pager.h"
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

SlideshowPage::SlideshowPage(PatientEntity patient, int initialIndex, QWidget* parent)
    : QWidget(parent)
    , m_patient(std::move(patient))
    , m_initialIndex(initialIndex)
{
    setObjectName(QStringLiteral("SlideshowPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#SlideshowPage { background: black; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = new SlideshowAppBar(m_patient, this);
    column->addWidget(m_appBar);
    m_body = new SlideshowSectionState(m_patient, this);
    column->addWidget(m_body, 1);

    m_fullscreenSlot = AppScope::instance().read(slideshowIsFullscreenStateProvider());
    // The bar must have been created before this line, because the callback uses it.
    m_fullscreenSubscription = StateSubscription(
        m_fullscreenSlot, [this](bool fullscreen) { m_appBar->setVisible(!fullscreen); }, true);

    // After the first frame the page's own index is the shown one.
    QTimer::singleShot(0, this, [this]() {
        AppScope::instance().read(slideshowCurrentIndexStateProvider())->setState(m_initialIndex);
    });
}

namespace {

// Flies the tile's picture to where the slideshow's shown page fits it.
void flyFromTile(MediaThumbnailWidget* tile, SlideshowPage* page)
{
    QWidget* window = page->window();
    // Without a tile, or with one whose picture is not loaded, there is nothing to fly and the
    // page appears with the route's fade alone.
    if (!tile || tile->image().isNull() || !window) {
        return;
    }
    const QPixmap picture = QPixmap::fromImage(tile->image());
    // Start and end are both measured in the coordinates of the window, the one space the tile and
    // the slideshow share.
    const QRect from(tile->mapTo(window, QPoint(0, 0)), tile->size());
    const QSize pictureSize = tile->image().size();
    QPointer<SlideshowPage> target = page;
    // The end is given as a function because the new page has only just been pushed and its layout
    // may not be settled. The guarded pointer covers a page closed during the flight.
    HeroFlight::fly(window, picture, from, [target, pictureSize]() -> QRect {
        auto* pager = target ? target->findChild<SlideshowPager*>() : nullptr;
        QWidget* shown = pager ? pager->pageWidget(pager->currentPage()) : nullptr;
        // An empty rectangle says that there is no target: the page is gone, or its current
        // picture is not visible.
        if (!shown || !shown->isVisible()) {
            return {};
        }
        const QRect area(shown->mapTo(target->window(), QPoint(0, 0)), shown->size());
        return HeroFlight::containedRect(pictureSize, area);
    });
}

} // namespace

QCoro::Task<> SlideshowPage::open(QWidget* context, PatientEntity patient, int index,
                                  MediaThumbnailWidget* heroSource)
{
    // A context outside any navigator opens nothing, and the task completes at once.
    Navigator* navigator = navigatorOf(context);
    if (!navigator) {
        co_return;
    }
    auto* page = new SlideshowPage(std::move(patient), index, navigator);
    // The route's task is kept and awaited last. Awaiting it here would hold the flight back until
    // the slideshow is closed.
    QCoro::Task<QVariant> route = navigator->push(page, RouteTransition::Fade);
    flyFromTile(heroSource, page);
    co_await std::move(route);
}

} // namespace orvanta
