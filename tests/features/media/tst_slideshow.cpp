/*
 * Drives an open slideshow through its widgets and checks that page, zoom, thumbnail strip and
 * full-screen mode stay in step with the fixture's state slots. Keys, clicks, drags or writes to
 * the index slot go in; the slot is mostly checked at once, while the pager, which moves over
 * several frames, is waited for until it rests. Tests that need a page build their own fixture and
 * open it at a chosen index, and a common cleanup tears it down. The placement, deletion and
 * landing rules are checked as plain functions on tables of numbers. Further tests cover pushed
 * uploads, decoding sizes, load errors and the opening flight, and an optional benchmark times
 * page turns.
 */
#include "platform/image/scaled_picture_decoder.h"
#include "platform/widgets/hero_flight.h"
#include "platform/widgets/lazy_item_list.h"
#include "src/features/api_server/application/api_server_web_socket_event_handler.h"
#include "src/features/media/domain/usecases/get_media_url_use_case.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/media_list/sections/media_list_section_state.h"
#include "src/features/media/presentation/media_list/widgets/media_group_widget.h"
#include "src/features/media/presentation/slideshow/sections/slideshow_app_bar.h"
#include "src/features/media/presentation/slideshow/widgets/slideshow_pager.h"
#include "src/features/media/presentation/slideshow/widgets/slideshow_picture_view.h"
#include "src/features/media/presentation/slideshow/widgets/slideshow_thumbnail_widget.h"
#include "src/features/media/presentation/slideshow/widgets/slideshow_zoom_transform.h"
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"
#include "src/features/patient/application/patient_current_controller.h"
#include "src/features/patient/presentation/pages/patient_detail_page.h"
#include "testing/screenshots.h"
#include "testing/widgets/event_watch.h"
#include "testing/widgets/test_pictures.h"
#include "tests/features/media/slideshow_test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Sends one key press (a repeat when told) and answers whether the view handled it.
bool pressKey(QWidget* target, Qt::Key key, bool autoRepeat = false)
{
    // A key event starts out accepted and is passed on to parent widgets while nobody takes it, so
    // false means that neither the target nor a widget above it used the key. The flag is read
    // from the press, not from the release that follows.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(target, &release);
    return press.isAccepted();
}

// All three conditions are needed: the pager may already name the page while still moving, or
// stand still somewhere else. The position is a floating-point number, hence the tiny tolerance
// instead of an equality.
bool settled(SlideshowSectionData* data, int page)
{
    return !data->pager()->isAnimating() && data->pager()->currentPage() == page &&
           std::abs(data->pager()->position() - page) < 1e-9;
}

// Where the pager is, for a failed wait.
QByteArray pagerState(SlideshowSectionData* data)
{
    // Twelve significant digits keep a miss visible that is just above the tolerance of settled():
    // 2.00000001 is printed as such and not rounded to 2.
    return QByteArray("page ") + QByteArray::number(data->pager()->currentPage()) +
           " at position " + QByteArray::number(data->pager()->position(), 'g', 12) +
           (data->pager()->isAnimating() ? ", moving" : ", still");
}

// Waits for the pager to come to rest on `page`; a sanitizer build on a busy machine may take
// several seconds.
#define WAIT_SETTLED(data, page)                                                                   \
    QTRY_VERIFY2_WITH_TIMEOUT(settled(data, page), pagerState(data).constData(), 20000)

} // namespace

// Qt Test runs each private slot as a test, feeds it the rows of the slot of the same name ending
// in _data, and calls cleanup() after every row. No test relies on what an earlier one left
// behind.
class TestSlideshow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after a failed test too, so a test that stops half-way in full-screen mode still gets
    // the flag turned off.
    void cleanup()
    {
        // Tests of plain functions, such as stripFormula(), never create a fixture. The slot is
        // reached through the fixture, so the flag has to be cleared before the fixture goes.
        if (m_fixture) {
            m_fixture->fullscreenSlot()->setState(false);
        }
        m_fixture.reset();
    }

    // Opening on the first or the last picture: the button and arrow key towards the end are
    // off and the key is left to others; elsewhere both ways work.
    void boundaries_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::newRow("first") << 0 << false << true;
        QTest::newRow("middle") << 2 << true << true;
        QTest::newRow("last") << 4 << true << false;
    }
    // Tries both arrow keys from the same start page. In the "last" row, page 4 of 0 to 4, Left is
    // taken and leads to 3, the slot is put back to 4, then Right is refused and the slot stays at
    // 4.
    void boundaries()
    {
        QFETCH(int, start);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        m_fixture = std::make_unique<SlideshowFixture>(5);
        SlideshowSectionData* data = m_fixture->open(start);
        QVERIFY(data);
        QCOMPARE(data->pager()->currentPage(), start);
        QCOMPARE(data->previousButton()->isEnabled(), previous);
        QCOMPARE(data->nextButton()->isEnabled(), next);
        // The key's accepted flag must agree with the button: at the first picture Left is not
        // taken, so that other widgets can use it.
        QCOMPARE(pressKey(data, Qt::Key_Left), previous);
        const int afterLeft = previous ? start - 1 : start;
        // The slot changes within the key press itself; only the pages follow later. That is why
        // the slot is compared at once and the pager is waited for.
        QCOMPARE(m_fixture->indexSlot()->state(), afterLeft);
        WAIT_SETTLED(data, afterLeft);
        // Goes back through the slot, as outside code would, so that Right is tried from the start
        // page as well. In the "first" row the slot already holds this value and nothing moves.
        m_fixture->indexSlot()->setState(start);
        WAIT_SETTLED(data, start);
        QCOMPARE(pressKey(data, Qt::Key_Right), next);
        QCOMPARE(m_fixture->indexSlot()->state(), next ? start + 1 : start);
        QVERIFY(!pressKey(data, Qt::Key_Up));
    }

    // Holding an arrow moves by one picture: the repeats are ignored.
    void autoRepeatIsIgnored()
    {
        // Starting at 1 of 5 leaves room to the right: if the repeats counted, the slot would run
        // on to the last index, 4, instead of stopping at 2.
        m_fixture = std::make_unique<SlideshowFixture>(5);
        SlideshowSectionData* data = m_fixture->open(1);
        QVERIFY(data);
        QVERIFY(pressKey(data, Qt::Key_Right));
        for (int i = 0; i < 5; ++i) {
            // A repeat is not merely without effect, it is also left unaccepted.
            QVERIFY(!pressKey(data, Qt::Key_Right, true));
        }
        QCOMPARE(m_fixture->indexSlot()->state(), 2);
        WAIT_SETTLED(data, 2);
    }

    // Zooming the shown picture turns swiping off; any change of picture (button, key,
    // thumbnail) resets the zoom and turns it on again.
    void zoomResetsOnIndexChange_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << QStringLiteral("button");
        QTest::newRow("key") << QStringLiteral("key");
        QTest::newRow("thumbnail") << QStringLiteral("thumbnail");
    }
    // The ways of changing the picture share one set-up, and each leads from picture 1 to picture
    // 2, so the checks at the end are the same for every row.
    void zoomResetsOnIndexChange()
    {
        QFETCH(QString, how);
        m_fixture = std::make_unique<SlideshowFixture>(4);
        SlideshowSectionData* data = m_fixture->open(1);
        QVERIFY(data);
        SlideshowPictureView* view = data->pageView(1);
        QVERIFY(view);
        // The factor multiplies the present scale: 1.0 x 2.0 gives 2.0 here, and the later call
        // with 0.5 brings it back to exactly 1.0, which counts as not zoomed.
        view->zoomAt(view->rect().center(), 2.0);
        QVERIFY(data->isZoomed());
        QVERIFY(!data->pager()->isSwipeEnabled());
        QCOMPARE(data->zoom()->maxAxisScale(), 2.0);
        // A neighbour's gesture changes nothing of the shown page's state.
        SlideshowPictureView* neighbour = data->pageView(2);
        QVERIFY(neighbour);
        const QPointF middle = QRectF(neighbour->rect()).center();
        // A wheel turn of four notches (120 units each) over the page next to the shown one. It
        // must stay unaccepted, and the zoom, which belongs to the slideshow and not to a single
        // page, must keep its 2.0.
        QWheelEvent wheel(middle, neighbour->mapToGlobal(middle), QPoint(), QPoint(0, -480),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(neighbour, &wheel);
        QVERIFY(!wheel.isAccepted());
        QVERIFY(data->isZoomed());
        QVERIFY(!data->pager()->isSwipeEnabled());
        QCOMPARE(data->zoom()->maxAxisScale(), 2.0);
        // The shown page's own gesture back to its size turns swiping on again.
        view->zoomAt(view->rect().center(), 0.5);
        QVERIFY(!data->isZoomed());
        QVERIFY(data->pager()->isSwipeEnabled());
        // Zoomed in again, because the reset checked below would prove nothing on a picture
        // already at its own size.
        view->zoomAt(view->rect().center(), 2.0);
        QVERIFY(data->isZoomed());

        if (how == QLatin1String("button")) {
            QTest::mouseClick(data->nextButton(), Qt::LeftButton);
        } else if (how == QLatin1String("key")) {
            QVERIFY(pressKey(data, Qt::Key_Right));
        } else {
            QTest::mouseClick(data->thumbnails().at(2), Qt::LeftButton);
        }
        QCOMPARE(m_fixture->indexSlot()->state(), 2);
        // Checked before waiting for the pager: the reset comes with the change of index, not with
        // the end of the move. Swiping is therefore on again while the pages are still travelling.
        QVERIFY(!data->isZoomed());
        QVERIFY(data->pager()->isSwipeEnabled());
        QVERIFY(data->zoom()->value().isIdentity());
        WAIT_SETTLED(data, 2);
    }

    // A swipe turns the page when swiping is on, and moves nothing while zoomed.
    void swipeFollowsTheZoom()
    {
        m_fixture = std::make_unique<SlideshowFixture>(3);
        SlideshowSectionData* data = m_fixture->open(0);
        QVERIFY(data);
        QWidget* pager = data->pager();
        // The drag runs from three quarters to one quarter of the width, half a page to the left,
        // which is enough to turn to the next picture.
        const QPoint from(pager->width() * 3 / 4, pager->height() / 2);
        const QPoint to(pager->width() / 4, pager->height() / 2);
        auto swipe = [&]() {
            QTest::mousePress(pager, Qt::LeftButton, Qt::NoModifier, from);
            // The move event names no button of its own but reports the left one as held; this is
            // how Qt describes a drag, as opposed to plain hovering.
            QMouseEvent move(QEvent::MouseMove, QPointF(to), pager->mapToGlobal(QPointF(to)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(pager, &move);
            QTest::mouseRelease(pager, Qt::LeftButton, Qt::NoModifier, to);
        };
        swipe();
        QCOMPARE(m_fixture->indexSlot()->state(), 1);
        WAIT_SETTLED(data, 1);
        // From here on the events are sent to the page view itself, since a sent event goes
        // straight to the widget it is given and not to whatever lies under the point. The points
        // worked out for the pager are used again.
        data->pageView(1)->zoomAt(QPointF(100, 100), 2.0);
        QVERIFY(data->isZoomed());
        // The magnified picture takes the drag as a pan.
        QTest::mousePress(data->pageView(1), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to),
                         data->pageView(1)->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(data->pageView(1), &move);
        QTest::mouseRelease(data->pageView(1), Qt::LeftButton, Qt::NoModifier, to);
        QCOMPARE(m_fixture->indexSlot()->state(), 1);
        // No waiting here: the pager must not have left page 1 at all, whereas a wait would also
        // pass if it had moved and come back.
        QVERIFY(settled(data, 1));
        QVERIFY(data->zoom()->value().dx() < 0.0);
    }

    // With a side of 72 one step is 80 px, and half of 800 less half of 72 is 364. Index 10 gives
    // 800 - 364 = 436; index 0 gives -364, raised to 0; index 29 gives 2320 - 364 = 1956, cut to
    // the maximum of 1600.
    void stripFormula_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("viewport");
        QTest::addColumn<int>("maxExtent");
        QTest::addColumn<int>("target");
        // i x (side + 8) - (viewport / 2 - side / 2), clamped to 0 ... max.
        QTest::newRow("first stays at 0") << 0 << 72 << 800 << 1600 << 0;
        QTest::newRow("middle") << 10 << 72 << 800 << 1600 << 800 - 364;
        // The halves are whole-number divisions: 801 / 2 is 400, so the offset is 364 as for a
        // width of 800, and the target is 596.
        QTest::newRow("odd viewport") << 12 << 72 << 801 << 1600 << 960 - 364;
        QTest::newRow("clamped at the end") << 29 << 72 << 800 << 1600 << 1600;
        // A maximum of 0 means that the whole strip fits; whatever the index, the target is then
        // 0.
        QTest::newRow("no room to scroll") << 3 << 72 << 800 << 0 << 0;
    }
    void stripFormula()
    {
        QFETCH(int, index);
        QFETCH(int, side);
        QFETCH(int, viewport);
        QFETCH(int, maxExtent);
        QFETCH(int, target);
        // The fourth argument is the lower limit, 0 in these rows; stripPlacement() passes the
        // scroll bar's own limits instead.
        QCOMPARE(SlideshowSectionData::stripScrollTarget(index, side, viewport, 0, maxExtent),
                 target);
        // count x (side + 8) + 8 above the width scrolls.
        QVERIFY(!SlideshowSectionData::stripOverflows(10, 72, 808));
        // Ten thumbnails need 10 x 80 + 8 = 808 px: a width of exactly 808 still fits, one pixel
        // less overflows. With no thumbnails the need is the 8 px alone, which 8 px of width
        // satisfy.
        QVERIFY(SlideshowSectionData::stripOverflows(10, 72, 807));
        QVERIFY(!SlideshowSectionData::stripOverflows(0, 72, 8));
    }

    // Few pictures: the strip is centred and does not scroll. Many: it scrolls, jumping to the
    // shown thumbnail at first, then following the index.
    void stripPlacement()
    {
        m_fixture = std::make_unique<SlideshowFixture>(40);
        SlideshowSectionData* data = m_fixture->open(20);
        QVERIFY(data);
        QVERIFY(data->isStripOverflowing());
        QScrollBar* bar = data->stripScroll()->horizontalScrollBar();
        const int viewport = data->stripScroll()->viewport()->width();
        const int side = data->thumbnailSide();
        QCOMPARE(side, SlideshowSectionData::kStripHeightPx - 8);
        // Compared at once and not waited for: the first placement is a jump, so the bar must
        // already stand at its target when the page is open. The bar's real limits are used, since
        // they depend on the laid-out width.
        QCOMPARE(bar->value(), SlideshowSectionData::stripScrollTarget(
                                   20, side, viewport, bar->minimum(), bar->maximum()));
        m_fixture->indexSlot()->setState(39);
        // This time the strip follows the index and may take some time. The last thumbnail cannot
        // be centred, because nothing comes after it, so its target is cut to the bar's maximum.
        QTRY_COMPARE(bar->value(), bar->maximum());
        QVERIFY(data->thumbnails().at(39)->isShown());
        QVERIFY(!data->thumbnails().at(20)->isShown());
        // The page is left and seen to be gone before its fixture is destroyed. The pointers taken
        // from it, data and bar, must not be used after this.
        m_fixture->navigator()->pop();
        QTRY_VERIFY(!m_fixture->page());

        // Without this reset the second fixture would be built while the first still exists,
        // because an assignment destroys the old object only after the new one is complete.
        m_fixture.reset();
        m_fixture = std::make_unique<SlideshowFixture>(3);
        data = m_fixture->open(1);
        QVERIFY(data);
        QVERIFY(!data->isStripOverflowing());
        const QList<SlideshowThumbnailWidget*> row = data->thumbnails();
        const int left = row.first()->geometry().left();
        // QRect::right() is the last pixel inside the rectangle, so this gap comes out one too
        // large. An odd remainder adds one more pixel, hence the tolerance of 2 below.
        const int right = data->strip()->width() - row.last()->geometry().right();
        QVERIFY(std::abs(left - right) <= 2);
    }

    // The next-picture key moves the pages on the very first frame: the next picture is in
    // sight as soon as the move starts, not one animation tick later.
    void theNextPictureIsInSightOnTheMovesFirstFrame()
    {
        m_fixture = std::make_unique<SlideshowFixture>(3);
        SlideshowSectionData* data = m_fixture->open(0);
        QVERIFY(data);
        // The neighbour page is built ahead but stays hidden. Both facts matter: without the page
        // there would be nothing to show on the first frame, and if it were visible already the
        // check after the move would prove nothing.
        QTRY_VERIFY(data->pageView(1));
        QVERIFY(!data->pageView(1)->isVisible());
        // The spy is set up before the key so that it is listening when the move begins; wait()
        // then runs the event loop and returns as soon as the position has changed.
        QSignalSpy moving(data->pager(), &SlideshowPager::positionChanged);
        QVERIFY(pressKey(data, Qt::Key_Right));
        // Where the move stands once it has started, before any tick of its animation.
        QVERIFY(moving.wait(5000));
        const double started = data->pager()->position();
        // The first position reported must already lie beyond page 0. A move that began by
        // reporting 0.0 would leave the next picture out of sight for one frame.
        QVERIFY2(started > 0.0, qPrintable(QString::number(started)));
        QVERIFY(data->pageView(1)->isVisible());
        WAIT_SETTLED(data, 1);
    }

    // A thumbnail several pages away: the pages crossed by the move never write the slot, so
    // the slideshow ends on the chosen page.
    void thumbnailJumpLandsOnTheChosenPage()
    {
        m_fixture = std::make_unique<SlideshowFixture>(8);
        SlideshowSectionData* data = m_fixture->open(0);
        QVERIFY(data);
        // Declared before the subscription that writes into it, so it is destroyed after it.
        QList<int> written;
        StateSubscription watch(m_fixture->indexSlot(), [&](int index) { written.append(index); });
        QTest::mouseClick(data->thumbnails().at(5), Qt::LeftButton);
        // The click writes the slot, but the move may begin only on a later turn of the event
        // loop. Looking for the moving state first shows that the pages really travel and do not
        // jump.
        QTRY_VERIFY(data->pager()->isAnimating());
        WAIT_SETTLED(data, 5);
        // A late write would come from the move's last steps and the calls they queued.
        QVERIFY(waitForQueuedWork());
        // Exactly one entry: pages 1 to 4, crossed on the way, must not appear, and neither may a
        // second write of 5.
        QCOMPARE(written, QList<int>{5});
        QCOMPARE(m_fixture->indexSlot()->state(), 5);
        // A new choice while a move runs turns it towards the new page.
        QTest::mouseClick(data->thumbnails().at(0), Qt::LeftButton);
        QTRY_VERIFY(data->pager()->isAnimating());
        // Being below 4.0 proves that the move from 5 towards 0 is well under way, so the next
        // click meets a running move and not one about to start.
        QTRY_VERIFY(data->pager()->position() < 4.0);
        QTest::mouseClick(data->thumbnails().at(3), Qt::LeftButton);
        WAIT_SETTLED(data, 3);
        QCOMPARE(m_fixture->indexSlot()->state(), 3);
    }

    // The count is the number of pictures left after the deletion. The index stays where it is
    // unless it lies past the new end: 4 with 4 left becomes 3, and 9 with 2 left becomes 1.
    void deletionIndex_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("next");
        // -1: the slideshow closes.
        QTest::newRow("middle stays") << 2 << 4 << 2;
        QTest::newRow("last of several shows the new last") << 4 << 4 << 3;
        QTest::newRow("first") << 0 << 3 << 0;
        QTest::newRow("last remaining closes") << 0 << 0 << -1;
        QTest::newRow("far past the end") << 9 << 2 << 1;
    }
    void deletionIndex()
    {
        QFETCH(int, shown);
        QFETCH(int, count);
        QFETCH(int, next);
        const std::optional<int> answer = SlideshowAppBar::indexAfterDeletion(shown, count);
        // The function answers with no value when nothing is left to show. An index is never
        // negative, so -1 can stand for that in the table.
        QCOMPARE(answer.value_or(-1), next);
    }

    // Leaving in full-screen mode opens the next slideshow in full-screen mode: no bar, no
    // strip, the exit button shown; the exit button leaves it.
    void fullscreenCarriesOver()
    {
        m_fixture = std::make_unique<SlideshowFixture>(3);
        SlideshowSectionData* data = m_fixture->open(0);
        QVERIFY(data);
        SlideshowPage* page = m_fixture->page();
        QVERIFY(page->appBar()->isVisible());
        QVERIFY(data->strip()->isVisible());
        QVERIFY(!data->exitFullscreenButton()->isVisible());
        QTest::mouseClick(page->appBar()->fullscreenButton(), Qt::LeftButton);
        // The app bar's button only has to set the slot; the bar, the strip and the exit button
        // are then checked as followers of that one flag.
        QVERIFY(m_fixture->fullscreenSlot()->state());
        QVERIFY(!page->appBar()->isVisible());
        QVERIFY(!data->strip()->isVisible());
        QVERIFY(data->exitFullscreenButton()->isVisible());
        // The page is left while the flag is still on. The flag lives outside the page, which is
        // what lets the next slideshow start from it.
        m_fixture->navigator()->pop();
        QTRY_VERIFY(!m_fixture->page());

        data = m_fixture->open(2);
        QVERIFY(data);
        // The page and the section are both new objects, so the pointers from the first slideshow
        // have to be fetched again.
        page = m_fixture->page();
        QVERIFY(!page->appBar()->isVisible());
        QVERIFY(!data->strip()->isVisible());
        QVERIFY(data->exitFullscreenButton()->isVisible());
        QTest::mouseClick(data->exitFullscreenButton(), Qt::LeftButton);
        QVERIFY(!m_fixture->fullscreenSlot()->state());
        QVERIFY(page->appBar()->isVisible());
        QVERIFY(data->strip()->isVisible());
    }

    // A picture pushed by another workstation moves the open slideshow to it; once the
    // slideshow is closed, the kept controller is detached and the same event moves nothing.
    void pushedUploadMovesOnlyAnOpenSlideshow()
    {
        m_fixture = std::make_unique<SlideshowFixture>(4);
        // Makes the fixture's patient the current one, the same patient that the pushed events
        // below carry.
        PatientCurrentController().setCurrentPatient(m_fixture->patient(), m_fixture->scope());
        ApiServerWebSocketEventHandler::setContextProvider([]() { return nullptr; });
        SlideshowSectionData* data = m_fixture->open(3);
        QVERIFY(data);
        // Builds the event that an upload from another device would cause and hands it straight to
        // the handler. Patient data is read from the fake server at each call; only the picture's
        // id and the minute of its time differ between calls.
        auto pushUpload = [&](const QString& id, int minute) {
            const PracticePatient stored =
                *m_fixture->server().patient(SlideshowFixture::kUser, m_fixture->patient().id);
            const WebSocketEventEntity event{
                WebSocketEventType::MediaUploaded,
                SlideshowFixture::kUser,
                std::nullopt,
                PatientModel{stored.id, stored.firstName, stored.lastName,
                             QStringLiteral("2026-03-02T10:00:00Z")},
                MediaModel{
                    id, QStringLiteral("image/jpeg"), 100,
                    QDateTime(QDate(2026, 3, 2), QTime(7, minute)).toUTC().toString(Qt::ISODate)},
                std::nullopt,
                QStringLiteral("other-device")};
            // Blocks until the handler has finished, so the checks after a push can look at the
            // slot without waiting.
            orvanta::waitFor(
                ApiServerWebSocketEventHandler().handleEvent(event, m_fixture->scope()));
        };
        // Taken before the others of the day: it comes first.
        pushUpload(QStringLiteral("early.jpg"), 0);
        QCOMPARE(m_fixture->indexSlot()->state(), 0);
        WAIT_SETTLED(data, 0);

        // Keeps hold of the page controller beyond the life of the page, to compare it later with
        // what the provider then returns.
        const auto controller = m_fixture->scope().read(slideshowPageControllerProvider())->state();
        m_fixture->navigator()->pop();
        QTRY_VERIFY(!m_fixture->page());
        // The controller is released a little after the page is gone. Pushing the second picture
        // before that could still move it.
        QTRY_VERIFY(!controller->hasClients());
        QCOMPARE(m_fixture->scope().read(slideshowPageControllerProvider())->state(), controller);
        // Its time of 07:01 lies after the 07:00 of the first push, so a move to it would show as
        // a page other than 0.
        pushUpload(QStringLiteral("earlier.jpg"), 1);
        QVERIFY(!controller->hasClients());
        QCOMPARE(controller->page(), 0.0);
        // The push must not open a page of its own either: the navigator still shows the base
        // page.
        QCOMPARE(m_fixture->navigator()->currentPage(), m_fixture->basePage());
        // The context provider is set through a static function and is not part of the fixture, so
        // it is cleared here by hand along with the current patient.
        PatientCurrentController().resetCurrentPatient(m_fixture->scope());
        ApiServerWebSocketEventHandler::setContextProvider({});
    }

    // The shown preview and its neighbours are decoded at the size the page shows them, ahead
    // of a move; a zoom past it decodes the shown one again, sharper, for the largest zoom. A
    // preview that declares more than 100 megapixels is never decoded: its page shows the
    // error panel.
    void previewsAreDecodedAtTheShownSize()
    {
        m_fixture = std::make_unique<SlideshowFixture>(3);
        const QSize full(3000, 2000);
        // The stored previews are replaced before the slideshow opens, since it begins to fetch
        // them as soon as it does.
        PracticeUser* user = m_fixture->server().state().user(SlideshowFixture::kUser);
        QList<PracticeMedia>& stored = user->patient(m_fixture->patient().id)->medias;
        for (int i = 0; i < stored.size(); ++i) {
            stored[i].preview = makeSampleJpeg(full, QColor(60, 90 + 40 * i, 160), i);
        }
        // The file only declares its size, 23000 x 23000 or 529 megapixels, so the refusal has to
        // come from the header and not from a failed attempt to decode the pixels.
        stored[2].preview = jpegDeclaring(QSize(23000, 23000));
        SlideshowSectionData* data = m_fixture->open(0);
        QVERIFY(data);
        // The next page is decoded while the first is looked at.
        QTRY_VERIFY(data->pageView(1) &&
                    data->pageView(1)->state() == SlideshowPictureView::State::Loaded);
        SlideshowPictureView* view = data->pageView(0);
        QTRY_COMPARE(view->state(), SlideshowPictureView::State::Loaded);
        // The page's size in device pixels at a given zoom. Rounding up keeps the expected size
        // from falling a pixel short of the page when the pixel ratio is fractional.
        const auto shownPx = [](SlideshowPictureView* page, double scale) {
            const QSizeF box = QSizeF(page->size()) * page->devicePixelRatioF() * scale;
            return QSize(static_cast<int>(std::ceil(box.width())),
                         static_cast<int>(std::ceil(box.height())));
        };
        for (SlideshowPictureView* page : {view, data->pageView(1)}) {
            // At most what covers the page, and sharp enough for it.
            const QSize covering =
                coveringDecodeSize(full, shownPx(page, 1.0), PictureFit::Contain);
            const QSize decoded = page->previewImage().size();
            // Limits the decoded size from above, against wasted memory; the next check limits it
            // from below, against a blurred picture. Between them a decoder may choose a
            // convenient size of its own.
            QVERIFY2(
                decoded.width() <= covering.width() && decoded.height() <= covering.height(),
                qPrintable(QStringLiteral("%1x%2").arg(decoded.width()).arg(decoded.height())));
            QVERIFY(!needsSharperDecode(decoded, full, covering));
            QVERIFY(decoded.width() < full.width());
        }
        const QSize before = view->previewImage().size();
        view->zoomAt(view->rect().center(), 2.0);
        // The zoom is 2.0, but the size expected is the one for the largest scale, so zooming in
        // further needs no third decoding. The new picture arrives later, hence the waiting
        // comparison.
        QTRY_COMPARE(view->previewImage().size(),
                     coveringDecodeSize(full, shownPx(view, SlideshowZoomTransform::kMaxScale),
                                        PictureFit::Contain));
        QVERIFY(view->previewImage().width() > before.width());

        m_fixture->indexSlot()->setState(2);
        WAIT_SETTLED(data, 2);
        QTRY_COMPARE(data->pageView(2)->state(), SlideshowPictureView::State::Failed);
        // Failed must also mean that no pixels are held, not just that the error panel lies over
        // them.
        QVERIFY(data->pageView(2)->previewImage().isNull());
    }

    // A preview that cannot be loaded shows the error panel; "Réessayer" fetches both
    // addresses again.
    void previewErrorAndRetry()
    {
        m_fixture = std::make_unique<SlideshowFixture>(2);
        // Every preview fails until the server is mended (both pages may ask at once).
        m_fixture->server().scriptRoute(
            FakePracticeServer::routePreview(),
            PracticeRouteScript{500, "{}", "application/json", 0, false, false, -1});
        SlideshowSectionData* data = m_fixture->open(0);
        QVERIFY(data);
        SlideshowPictureView* view = data->pageView(0);
        // Waits for the failure before looking for the button, which belongs to the error panel.
        QTRY_COMPARE(view->state(), SlideshowPictureView::State::Failed);
        QVERIFY(view->retryButton());
        QCOMPARE(view->findChild<QLabel*>(QStringLiteral("SlideshowErrorText"))->text(),
                 QStringLiteral("Erreur de chargement"));
        // The order matters: the server has to answer normally again before the retry is clicked,
        // or the new request would fail like the first.
        m_fixture->server().clearScripts();
        // Counted just before the click, so that a higher number afterwards can only come from the
        // retry. The thumbnail route was not made to fail, and it must be asked again all the
        // same.
        const int thumbnailsBefore =
            m_fixture->server().requestsFor(FakePracticeServer::routeThumbnail()).size();
        QTest::mouseClick(view->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(view->state(), SlideshowPictureView::State::Loaded);
        QVERIFY(m_fixture->server().requestsFor(FakePracticeServer::routeThumbnail()).size() >
                thumbnailsBefore);
    }

    // A picture tile of the patient's list opens the slideshow on that picture; the tile's
    // picture flies to where the slideshow shows it, then goes.
    void tileOpensTheSlideshow()
    {
        m_fixture = std::make_unique<SlideshowFixture>(6);
        // Takes the list section from the hook that the patient page offers, so the test goes the
        // same way into the slideshow as that page, without building the page around it.
        QWidget* section = PatientDetailPage::mediaHooks().mediaListSection(m_fixture->patient(),
                                                                            m_fixture->basePage());
        auto* layout = new QVBoxLayout(m_fixture->basePage());
        layout->addWidget(section);
        auto* state = qobject_cast<MediaListSectionState*>(section);
        QVERIFY(state);
        MediaListSectionData* list = nullptr;
        // The section first shows something else while the list loads. The cast is repeated until
        // the loaded list has taken its place, and the same expression stores the pointer.
        QTRY_VERIFY((list = qobject_cast<MediaListSectionData*>(state->current())));
        MediaGroupWidget* group = nullptr;
        QTRY_VERIFY((group = qobject_cast<MediaGroupWidget*>(list->list()->itemWidget(0))));
        MediaWidget* tile = group->tiles().at(4);
        // The flight carries the tile's picture, so the tile must have one before it is clicked.
        QTRY_VERIFY(!tile->thumbnail()->image().isNull());
        QTest::mouseClick(tile, Qt::LeftButton);
        // The flight removes itself when it is done; the guarded pointer then turns null, which
        // the waits below use as the sign of its end. It is looked up right after the click, so it
        // has to exist by then.
        QPointer<HeroFlight> flight = m_fixture->window()->findChild<HeroFlight*>();
        QVERIFY(flight);
        const QRect start = flight->geometry();
        // Every size the flight takes, however quickly it ends.
        int widestPx = start.width();
        // Listens to each resize because a wait only looks from time to time and could miss the
        // large sizes of a short flight.
        const EventWatch growth(flight, QEvent::Resize, [&widestPx](QEvent* event) {
            widestPx = std::max(widestPx, static_cast<QResizeEvent*>(event)->size().width());
        });
        // Ends either way, with the flight gone or grown enough; the check after the screenshot
        // decides whether it grew. For a start width of 100 px it must have passed 200.
        QTRY_VERIFY(!flight || widestPx > start.width() * 2);
        if (flight) {
            QVERIFY(saveScreenshot(m_fixture->window(), QStringLiteral("slideshow_hero.png")));
        }
        QVERIFY2(widestPx > start.width() * 2,
                 qPrintable(QStringLiteral("%1 from %2").arg(widestPx).arg(start.width())));
        QTRY_VERIFY(m_fixture->page());
        SlideshowSectionData* data = nullptr;
        QTRY_VERIFY((data = m_fixture->section()));
        QCOMPARE(m_fixture->indexSlot()->state(), 4);
        WAIT_SETTLED(data, 4);
        // The slideshow may have settled while the flight is still on its way out, so its end is
        // waited for separately.
        QTRY_VERIFY(!flight);
        QCOMPARE(m_fixture->page()->appBar()->title()->text(), QStringLiteral("Dupont Anne"));
    }

    // The picture is scaled by the smaller of the two ratios and centred. 300 x 200 in 600 x 800
    // doubles to 600 x 400, leaving 200 above and below; 200 x 400 in 800 x 400 keeps its size and
    // starts at 10 + (800 - 200) / 2 = 310. Without a size the whole area is used.
    void heroLandsOnTheContainedPicture_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("landing");
        QTest::newRow("wide in tall")
            << QSize(300, 200) << QRect(0, 0, 600, 800) << QRect(0, 200, 600, 400);
        QTest::newRow("tall in wide")
            << QSize(200, 400) << QRect(10, 20, 800, 400) << QRect(310, 20, 200, 400);
        QTest::newRow("no picture") << QSize() << QRect(0, 0, 50, 50) << QRect(0, 0, 50, 50);
    }

    void heroLandsOnTheContainedPicture()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, area);
        QFETCH(QRect, landing);
        QCOMPARE(HeroFlight::containedRect(picture, area), landing);
    }

    void screenshots()
    {
        m_fixture = std::make_unique<SlideshowFixture>(12, QSize(1600, 1067));
        SlideshowSectionData* data = m_fixture->open(5);
        QVERIFY(data);
        QTRY_COMPARE(data->pageView(5)->state(), SlideshowPictureView::State::Loaded);
        // Waits for every thumbnail, also those scrolled out of sight, so that the pictures do not
        // depend on how far loading has come.
        for (SlideshowThumbnailWidget* thumbnail : data->thumbnails()) {
            QTRY_COMPARE_WITH_TIMEOUT(thumbnail->thumbnail()->state(),
                                      MediaThumbnailWidget::State::Loaded, 20000);
        }
        QTest::qWait(300);
        QVERIFY(saveScreenshot(m_fixture->window(), QStringLiteral("slideshow_normal.png")));
        m_fixture->fullscreenSlot()->setState(true);
        QTest::qWait(300);
        QVERIFY(saveScreenshot(m_fixture->window(), QStringLiteral("slideshow_fullscreen.png")));
        // Back to the normal view before zooming, so the third picture shows the zoom with the bar
        // and the strip around it.
        m_fixture->fullscreenSlot()->setState(false);
        data->pageView(5)->zoomAt(QPointF(500, 300), 2.0);
        QTest::qWait(300);
        QVERIFY(saveScreenshot(m_fixture->window(), QStringLiteral("slideshow_zoomed.png")));
    }

    // Skipped unless ORVANTA_BENCH is set: the time from the next-picture key to the first
    // frame of the new picture, with the previews (24 MP; ORVANTA_BENCH_PICTURE names a camera
    // photograph to use) warm in the disk cache.
    void benchmarkNextPicture()
    {
        if (qEnvironmentVariableIsEmpty("ORVANTA_BENCH")) {
            QSKIP("set ORVANTA_BENCH to run the benchmark");
        }
        const int count = 12;
        m_fixture = std::make_unique<SlideshowFixture>(count);
        const QByteArray big = benchmarkCameraPicture();
        QVERIFY(!big.isEmpty());
        PracticeUser* user = m_fixture->server().state().user(SlideshowFixture::kUser);
        // Every picture gets the same bytes, so the differences between the samples do not come
        // from the contents.
        for (PracticeMedia& media : user->patient(m_fixture->patient().id)->medias) {
            media.preview = big;
        }
        // Warm: every preview in the disk cache before the slideshow opens.
        const auto urls = sl().get<GetMediaUrlUseCase>();
        NetworkImageCache* cache = NetworkImageCache::instance();
        auto list = m_fixture->scope().read(mediaListNotifierProvider(), m_fixture->patient().id);
        // The cache files are named after the preview addresses, and these are built from the
        // list's entries, so the list has to be loaded first.
        QTRY_VERIFY(list->state().hasData());
        for (const MediaEntity& media : list->state().value()) {
            // Writes the bytes straight to the place where the cache looks for this address. The
            // file is closed at the end of each round, before the slideshow opens and reads it.
            QFile file(cache->filePathFor(
                urls->getPreviewUrl(media, m_fixture->patient().id, SlideshowFixture::kUser)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(big);
        }
        SlideshowSectionData* data = m_fixture->open(0);
        QVERIFY(data);
        // A first pass over all pages that is not timed: each one is loaded once before the
        // measuring starts again from picture 0.
        for (int i = 0; i < count; ++i) {
            m_fixture->indexSlot()->setState(i);
            QTRY_VERIFY_WITH_TIMEOUT(settled(data, i), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(data->pageView(i) && data->pageView(i)->state() ==
                                                              SlideshowPictureView::State::Loaded,
                                     20000);
        }
        m_fixture->indexSlot()->setState(0);
        QTRY_VERIFY_WITH_TIMEOUT(settled(data, 0), 5000);
        QList<double> firstFrameMs;
        QList<double> settledMs;
        QList<double> firstMoveMs;
        QList<double> windowPaintMs;
        QList<double> shownAtMsList;
        for (int i = 1; i < count; ++i) {
            // The neighbour is decoded while the current picture is looked at.
            QTRY_VERIFY_WITH_TIMEOUT(data->pageView(i) && data->pageView(i)->state() ==
                                                              SlideshowPictureView::State::Loaded,
                                     20000);
            // Lets the work left over from the last round die down, so that it is not counted in
            // this one.
            QTest::qWait(400);
            SlideshowPictureView* next = data->pageView(i);
            next->installEventFilter(this);
            // Cleared in each round, before the key is pressed; otherwise the paint of the round
            // before would end the wait at once.
            m_painted = false;
            QElapsedTimer clock;
            double shownAtMs = -1.0;
            // Notes only the first time the page is shown. The clock is captured here but started
            // further down, right before the key, and the page is still hidden until then.
            const EventWatch showing(next, QEvent::Show, [&](QEvent*) {
                if (shownAtMs < 0) {
                    shownAtMs = clock.nsecsElapsed() / 1e6;
                }
            });
            double movedMs = -1.0;
            const QMetaObject::Connection moving =
                connect(data->pager(), &SlideshowPager::positionChanged, this, [&]() {
                    // Only the first step of the move counts; -1 stands for not seen yet.
                    if (movedMs < 0) {
                        movedMs = clock.nsecsElapsed() / 1e6;
                    }
                });
            clock.start();
            QVERIFY(pressKey(data, Qt::Key_Right));
            QVERIFY(QTest::qWaitFor([&]() { return m_painted; }, 5000));
            // The filter sees the paint event before the view handles it, so this time ends where
            // painting begins. The cost of the painting is measured below and added.
            const double toPaintMs = clock.nsecsElapsed() / 1e6;
            disconnect(moving);
            firstMoveMs.append(movedMs);
            shownAtMsList.append(shownAtMs);
            next->removeEventFilter(this);
            // The paint itself, measured once the picture has settled.
            QVERIFY(QTest::qWaitFor([&]() { return settled(data, i); }, 5000));
            settledMs.append(clock.nsecsElapsed() / 1e6);
            QElapsedTimer paintClock;
            paintClock.start();
            // Unlike update(), repaint() paints before it returns, so the clock around it covers
            // the whole painting.
            next->repaint();
            firstFrameMs.append(toPaintMs + paintClock.nsecsElapsed() / 1e6);
            QElapsedTimer windowClock;
            windowClock.start();
            m_fixture->window()->repaint();
            windowPaintMs.append(windowClock.nsecsElapsed() / 1e6);
        }
        // Sorted so that the first and last entries are the smallest and largest, and the middle
        // one the median: 12 pictures give 11 samples, and 11 / 2 = 5 picks the sixth.
        std::sort(firstFrameMs.begin(), firstFrameMs.end());
        std::sort(settledMs.begin(), settledMs.end());
        std::sort(firstMoveMs.begin(), firstMoveMs.end());
        std::sort(windowPaintMs.begin(), windowPaintMs.end());
        std::sort(shownAtMsList.begin(), shownAtMsList.end());
        // Each arg() fills the lowest number still open, so the values follow the numbers and not
        // their places in the text: %5 stands before %4 in the sentence but is filled after it.
        qInfo().noquote() << QStringLiteral(
                                 "next picture, 24 MP previews, warm cache: first frame median "
                                 "%1 ms (min %2, max %3); first move %5 ms; in sight %7 ms; "
                                 "settled median %4 ms; whole window painted in %6 ms")
                                 .arg(firstFrameMs.at(firstFrameMs.size() / 2), 0, 'f', 1)
                                 .arg(firstFrameMs.first(), 0, 'f', 1)
                                 .arg(firstFrameMs.last(), 0, 'f', 1)
                                 .arg(settledMs.at(settledMs.size() / 2), 0, 'f', 1)
                                 .arg(firstMoveMs.at(firstMoveMs.size() / 2), 0, 'f', 1)
                                 .arg(windowPaintMs.at(windowPaintMs.size() / 2), 0, 'f', 1)
                                 .arg(shownAtMsList.at(shownAtMsList.size() / 2), 0, 'f', 1);
    }

protected:
    // Serves the benchmark, which installs it on the page about to be shown. A paint counts only
    // once the view holds its preview, so a frame drawn without the picture does not stop the
    // clock. The event is passed on, so the view still paints itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* view = qobject_cast<SlideshowPictureView*>(watched);
            if (view && !view->previewImage().isNull()) {
                m_painted = true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Owns everything a test opens; pointers to pages, sections and views taken from it are valid
    // only while it lives and their page is open.
    std::unique_ptr<SlideshowFixture> m_fixture;
    // Set by eventFilter() and cleared by the benchmark at the start of each round.
    bool m_painted = false;
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because a class with Q_OBJECT that is defined in a source file has no header from which that
// code could be built.
QTEST_MAIN(TestSlideshow)
#include "tst_slideshow.moc"
