/*
 * Opens the picture list of one patient in a real window, against a practice server running in the
 * same process, and checks layout, scrolling, reloads, clicks, menus and error displays. Each test
 * starts from 150 seeded pictures and an empty image cache. Most tests call openPage(), which
 * waits for the section that holds the data, then act on its list, groups and tiles. Requests,
 * timers and animations run on the event loop, so their results are polled for rather than read at
 * once. An optional benchmark measures the same page against a simulator in a process of its own.
 */
#include "platform/image/network_image_cache.h"
#include "platform/widgets/card_dialog.h"
#include "platform/widgets/lazy_item_list.h"
#include "platform/widgets/long_press.h"
#include "src/features/media/presentation/dialogs/delete_media_dialog.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/media_list/providers/media_list_scroll_provider.h"
#include "src/features/media/presentation/media_list/providers/media_selection_provider.h"
#include "src/features/media/presentation/media_list/sections/media_list_section_state.h"
#include "src/features/media/presentation/media_list/widgets/media_calendar.h"
#include "src/features/media/presentation/media_list/widgets/media_group_widget.h"
#include "src/features/media/presentation/widgets/media_image_error_widget.h"
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"
#include "testing/practice_server/picture_renditions.h"
#include "testing/widgets/plain_text_label.h"
#include "testing/widgets/pointer_gestures.h"
#include "testing/widgets/shown_whole.h"
#include "tests/features/patient/patient_test_support.h"

#include "testing/screenshots.h"
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include <QTest>
#include <QVBoxLayout>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
// The signed-in account and the owner of the seeded pictures; the benchmark's data is written for
// the same user, so the session also fits the simulator.
const QString kUser = QStringLiteral("user-1");
// Day 0 of the seeded pictures. The list shows the newest day first, so with 30 days, day n stands
// at index 29 - n: day 29 (30 November 2026) is at index 0.
const QDate kFirstDay(2026, 11, 1);

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each data row. Helpers stay in the plain private sections so that they are not run as tests.
class TestMediaListView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // When a check fails in here, Qt Test does not run the test function, so the tests can rely on
    // a listening server and a stored patient.
    void init()
    {
        // Assigning the new folder removes the one of the test before, whose cache cleanup() has
        // already taken out of use. A new folder each time keeps one test's thumbnails from
        // answering another's requests.
        m_folder = std::make_unique<QTemporaryDir>();
        NetworkImageCacheOptions options;
        options.directory = m_folder->filePath(QStringLiteral("images"));
        NetworkImageCache::setInstance(std::make_shared<NetworkImageCache>(options));
        m_fixture = std::make_unique<PatientFeatureFixture>();
        QVERIFY(m_fixture->isListening());
        m_fixture->signInAs(kUser);
        // The server gives the patient its id. The entity is built from the stored record so that
        // the page asks for the patient the server knows.
        const PracticePatient stored =
            m_fixture->server().addPatient(kUser, QStringLiteral("Anne"), QStringLiteral("Dupont"));
        m_patient =
            PatientEntity{stored.id, stored.firstName, stored.lastName, stored.lastModifiedDate};
        // 30 days of 5 pictures each, in local time.
        const QByteArray jpeg = makeSampleJpeg(QSize(200, 150), QColor(60, 120, 200), 1);
        // Picture i of a day is taken at 9 + i hours 05: IMG_10_2.jpg is dated 11 November 2026,
        // 11:05. All 150 share the same JPEG bytes, so they differ by name and date.
        for (int day = 0; day < 30; ++day) {
            for (int i = 0; i < 5; ++i) {
                m_fixture->server().addMedia(kUser, m_patient.id,
                                             QStringLiteral("IMG_%1_%2.jpg").arg(day).arg(i), jpeg,
                                             QStringLiteral("image/jpeg"),
                                             QDateTime(kFirstDay.addDays(day), QTime(9 + i, 5)));
            }
        }
    }

    // The widgets go first, while the scope and the server they work with still exist; the cache
    // instance is dropped last. Deleting a null window is harmless, which covers the tests that
    // open none.
    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        m_fixture.reset();
        NetworkImageCache::setInstance({});
    }

    // 255 and 256 sit on both sides of the step from one column to two. The rows fit one column
    // per whole 128 pixels with a minimum of one: 1000 / 128 is 7.8 and gives 7, while 127 gives 1
    // and not 0.
    void layoutRules_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("127") << 127 << 1;
        QTest::newRow("255") << 255 << 1;
        QTest::newRow("256") << 256 << 2;
        QTest::newRow("1000") << 1000 << 7;
    }

    void layoutRules()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(MediaGroupWidget::columnsForWidth(width), columns);
        // The weekday and month are expected in French whatever the language of the machine that
        // runs the test.
        QCOMPARE(MediaGroupWidget::headerText(QDate(2026, 12, 14)),
                 QStringLiteral("lundi 14 décembre 2026"));
        // Hour 9 and minute 5 both have one digit, so this fails if either loses its leading zero.
        QCOMPARE(MediaWidget::timeText(QDateTime(QDate(2026, 12, 14), QTime(9, 5))),
                 QStringLiteral("09h05"));
        // At the same height of 380 the panel is refused in the first case and shown in the
        // second, so the height alone does not decide.
        QVERIFY(!MediaListSectionData::showsSidePanel(QSize(1500, 380), 1600));
        QVERIFY(MediaListSectionData::showsSidePanel(QSize(900, 380), 1100));
        QVERIFY(MediaListSectionData::showsSidePanel(QSize(1000, 400), 1300));
    }

    // Only the days in view are built; the calendar marks every day with pictures; a day
    // chosen in the calendar scrolls its header to the top, a day without pictures nowhere.
    void showsTheDaysInView()
    {
        MediaListSectionData* data = openPage();
        QVERIFY(data);
        QCOMPARE(data->groups().size(), 30);
        // Newest first: index 0 holds day 29, the last one seeded.
        QCOMPARE(data->groups().first().date.date(), kFirstDay.addDays(29));
        // An upper bound rather than an exact number, since how many days get a widget depends on
        // the height of the window and of the groups.
        QVERIFY(data->list()->builtIndexes().size() < 10);
        QVERIFY(data->isSidePanelShown());
        // The marks come from the whole data, not from the widgets that are built: 30 marks
        // although fewer than 10 days have a widget.
        QCOMPARE(data->calendar()->dayMarks().size(), 30);

        data->onDaySelected(kFirstDay.addDays(10));
        // Day 10 is the 11th from the oldest, so it is found at index 19.
        const int index = 29 - 10;
        // The scroll is animated, hence the polling. Both sides are read again at each try, so the
        // comparison still holds if the item's top moves on the way.
        QTRY_COMPARE(data->list()->scrollOffset(), data->list()->itemTop(index));
        const int before = data->list()->scrollOffset();
        // No picture was seeded in 2020. The check after it passes by running out its time, so
        // this step takes three scroll durations each time it succeeds.
        data->onDaySelected(QDate(2020, 1, 1));
        // A scroll would move the list within its animation's time: it does not.
        QVERIFY(!QTest::qWaitFor([&]() { return data->list()->scrollOffset() != before; },
                                 3 * MediaListSectionData::kScrollMs));

        // The first screen's thumbnails come in through the cache.
        auto* group = qobject_cast<MediaGroupWidget*>(data->list()->itemWidget(index));
        // The cast gives null when the list has built no widget for that index. Day 10 was
        // scrolled to the top above, so it must have one by now.
        QVERIFY(group);
        QTRY_COMPARE(group->tiles().first()->thumbnail()->state(),
                     MediaThumbnailWidget::State::Loaded);
    }

    // A scroll date written while the list reloads is kept through the loading state and
    // consumed once by the list that the new data build.
    void scrollDateSurvivesTheReload()
    {
        MediaListSectionData* first = openPage();
        QVERIFY(first);
        // The scroll date is keyed by the patient entity, the list by the patient's id. Reading
        // them from the fixture's scope with these keys gives the instances that the page itself
        // uses, so writing to the slot reaches the page.
        auto slot = m_fixture->scope().read(mediaListScrollDateProvider(), m_patient);
        auto list = m_fixture->scope().read(mediaListNotifierProvider(), m_patient.id);
        // Delays the next answer to the list request, and only that one, so that the loading
        // section stays long enough to be seen. It has to be set before refresh() sends the
        // request.
        m_fixture->server().scriptRoute(
            FakePracticeServer::routeGetMedias(),
            PracticeRouteScript{std::nullopt, {}, "application/json", 200, false, false, 1});
        auto reload = list->refresh();
        // From here the section in `first` is no longer the current one, and no list is there to
        // take the scroll date.
        QTRY_VERIFY(qobject_cast<MediaListSectionLoading*>(m_state->current()));
        // Noon is the time of none of that day's pictures (they are at five past the hour), so it
        // is the day that has to pick the target.
        slot->setState(QDateTime(kFirstDay.addDays(12), QTime(12, 0)));
        // A list would consume it at its next turn of the event loop: none does while loading.
        QVERIFY(!QTest::qWaitFor([&]() { return !slot->state(); }, 200));
        QVERIFY(qobject_cast<MediaListSectionLoading*>(m_state->current()));
        // Runs the event loop until the reload is done; only then can the new data section replace
        // the loading one.
        orvanta::waitFor(std::move(reload));
        MediaListSectionData* second = nullptr;
        QTRY_VERIFY((second = qobject_cast<MediaListSectionData*>(m_state->current())));
        // An empty slot shows that the new list has taken the date, so a later list would not jump
        // there again.
        QTRY_VERIFY(!slot->state());
        // Day 12 is at index 29 - 12 = 17. A list that ignored the date would stay at its start.
        QTRY_COMPARE(second->list()->scrollOffset(), second->list()->itemTop(29 - 12));
    }

    void clickOpensTheSlideshowOrToggles()
    {
        MediaListSectionData* data = openPage();
        QVERIFY(data);
        // Attached before the first click, as a spy records only what is emitted after its
        // creation.
        QSignalSpy opened(m_state, &MediaListSectionState::slideshowRequested);
        auto* group = qobject_cast<MediaGroupWidget*>(data->list()->itemWidget(0));
        MediaWidget* tile = group->tiles().at(1);
        QTest::mouseClick(tile, Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        // The signal's second argument is the position of the clicked picture: tile 1 of the
        // newest day gives 1.
        QCOMPARE(opened.first().at(1).toInt(), 1);

        // The selection has no patient key, so this is the same notifier that the tiles follow,
        // and switching the mode here changes what their next click does.
        auto selection = m_fixture->scope().read(mediaSelectionNotifierProvider());
        selection->toggleSelectionMode();
        QTest::mouseClick(tile, Qt::LeftButton);
        // Still the one request from the first click: in selection mode the click went to the
        // selection instead.
        QCOMPARE(opened.size(), 1);
        // Checks both ends, the shared state and the tile that has to redraw from it.
        QVERIFY(selection->state().isSelected(tile->media()));
        QVERIFY(tile->isShownSelected());
        // Leaving selection mode does not empty the set, so it is cleared first.
        selection->clearSelection();
        selection->toggleSelectionMode();
    }

    // A picture whose thumbnail does not load shows the error tile: its click opens the
    // failure's details, never the slideshow.
    void anErrorTileOpensItsDetails()
    {
        // Scripted before the page opens, because the tiles ask for their thumbnails as soon as
        // they are built; set later, some of them could already have loaded.
        m_fixture->server().scriptRoute(
            FakePracticeServer::routeThumbnail(),
            PracticeRouteScript{500, QByteArray("{}"), "application/json", 0, false, false, -1});
        MediaListSectionData* data = openPage();
        QVERIFY(data);
        QSignalSpy opened(m_state, &MediaListSectionState::slideshowRequested);
        auto* group = qobject_cast<MediaGroupWidget*>(data->list()->itemWidget(0));
        QVERIFY(group);
        MediaWidget* tile = group->tiles().at(0);
        // What a click does depends on the thumbnail's state, so the click waits until the failure
        // has reached the tile.
        QTRY_COMPARE(tile->thumbnail()->state(), MediaThumbnailWidget::State::Failed);
        QTest::mouseClick(tile, Qt::LeftButton);
        QWidget* details = nullptr;
        // Looked up by object name among the window's descendants, since other dialogs may share
        // the widget class. The inner parentheses keep the assignment apart from the comparison
        // with null.
        QTRY_VERIFY((details = m_window->findChild<QWidget*>(
                         QStringLiteral("MediaImageErrorDetailsDialog"))) != nullptr);
        QVERIFY(opened.isEmpty());
        auto* text = details->findChild<QLabel*>(QStringLiteral("ErrorDetailsText"));
        QVERIFY(text);
        // The server's status must reach the user's eyes; on failure the whole text is printed to
        // show what came instead.
        QVERIFY2(text->text().contains(QLatin1String("500")), qPrintable(text->text()));
        QVERIFY(saveScreenshot(m_window, QStringLiteral("media_list_error_details.png")));
    }

    // The error panel and the error tile's details show a failure's words as they are, never
    // as markup.
    void failuresShowAsTheyAre()
    {
        // A bare window without the list page. Held in m_window, it is deleted by cleanup()
        // together with the panel and the tile, which are its children.
        m_window = new QWidget();
        m_window->resize(1000, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // Made directly, without a throw, and given to both widgets below, so that they show the
        // very same words.
        const auto failure = std::make_exception_ptr(std::runtime_error(kMarkupText.toStdString()));

        auto* panel = new MediaListSectionError(m_patient, failure, m_window);
        panel->setGeometry(m_window->rect());
        panel->show();
        QLabel* message = nullptr;
        // Finds the label by its words rather than by an object name. It stays null if the words
        // were changed or escaped on the way, which the check below catches.
        for (QLabel* label : panel->findChildren<QLabel*>()) {
            message = label->text().contains(kMarkupText) ? label : message;
        }
        QVERIFY(message);
        // QLabel::text() returns the source text even when the label renders it as markup, so
        // finding the words is not enough and the way they are shown is checked apart.
        QVERIFY(showsAsPlainText(message));
        QVERIFY(saveScreenshot(m_window, QStringLiteral("media_list_error_panel.png")));

        auto* tile = new MediaImageErrorWidget(failure, m_window);
        // Called directly in place of a click, as this tile stands in no list.
        tile->showDetails();
        QWidget* details = nullptr;
        QTRY_VERIFY((details = m_window->findChild<QWidget*>(
                         QStringLiteral("MediaImageErrorDetailsDialog"))) != nullptr);
        auto* text = details->findChild<QLabel*>(QStringLiteral("ErrorDetailsText"));
        QVERIFY(text);
        QVERIFY2(text->text().contains(kMarkupText), qPrintable(text->text()));
        QVERIFY(showsAsPlainText(text));
    }

    // A long failure's details at the window's first size and at the smallest it may take:
    // "Fermer" under the text, inside the dialog; the text scrolls when the window is short.
    void errorDetailsFitTheWindow_data()
    {
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("1280 x 720") << QSize(1280, 720);
        QTest::newRow("640 x 360") << QSize(640, 360);
    }

    void errorDetailsFitTheWindow()
    {
        QFETCH(QSize, windowSize);
        m_window = new QWidget();
        m_window->resize(windowSize);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QStringList lines;
        // Thirty lines need 360 pixels even at 12 pixels a line, the full height of the smaller
        // window, so the text cannot fit there without scrolling.
        for (int i = 1; i <= 30; ++i) {
            lines.append(QStringLiteral("Ligne %1 de la réponse du serveur").arg(i));
        }
        auto* tile = new MediaImageErrorWidget(std::make_exception_ptr(std::runtime_error(
                                                   lines.join(QLatin1Char('\n')).toStdString())),
                                               m_window);
        tile->showDetails();
        CardDialog* details = nullptr;
        // Waits for the dialog to be visible too, since positions measured on a hidden dialog mean
        // little. The null test comes first and guards the call to isVisible().
        QTRY_VERIFY((details = m_window->findChild<CardDialog*>(
                         QStringLiteral("MediaImageErrorDetailsDialog"))) != nullptr &&
                    details->isVisible());
        // Lets pending layout work finish before the picture is taken and the positions are
        // compared.
        QCoreApplication::processEvents();
        QVERIFY(saveScreenshot(m_window, QStringLiteral("media_error_details_%1x%2.png")
                                             .arg(windowSize.width())
                                             .arg(windowSize.height())));
        QPushButton* close = details->button(QStringLiteral("Fermer"));
        auto* scroll = details->findChild<QScrollArea*>();
        // Stops here if either part is missing; both are dereferenced below.
        QVERIFY(close && scroll);
        const QList<const QWidget*> parts{close, scroll, details->card()};
        // The helper's text is empty when each part is fully visible; otherwise it serves as the
        // failure message.
        QVERIFY2(testing::notShownWhole(parts).isEmpty(),
                 qPrintable(testing::notShownWhole(parts)));
        // The two widgets may have different parents, so both edges are mapped to the card first.
        // A text area ending at 300 with the button starting at 312 passes, and so does touching
        // at 312; ending at 320 fails.
        QVERIFY2(scroll->mapTo(details->card(), QPoint(0, scroll->height())).y() <=
                     close->mapTo(details->card(), QPoint(0, 0)).y(),
                 "the text runs under \"Fermer\"");
    }

    // A right click or a long press (a touch screen's way) offers "Supprimer", which asks to
    // delete that picture; a long press is no click, and a press that moves is no long press.
    // In selection mode neither opens a menu and a short click still toggles.
    void tileMenuOnRightClickOrLongPress()
    {
        MediaListSectionData* data = openPage();
        QVERIFY(data);
        QSignalSpy opened(m_state, &MediaListSectionState::slideshowRequested);
        auto* group = qobject_cast<MediaGroupWidget*>(data->list()->itemWidget(0));
        // A guarded pointer, because the deletion at the end can take the tile away, and shownMenu
        // would then look into a dead widget.
        QPointer<MediaWidget> tile = group->tiles().at(2);
        // Copied by value, so that its id can still be looked up on the server after the tile has
        // gone.
        const MediaEntity picture = tile->media();
        const QPointF centre = QRectF(tile->rect()).center();
        // Searches again at each call instead of keeping a menu pointer, and treats a hidden menu
        // as none. That makes it usable for waiting both for a menu to open and for it to close.
        auto shownMenu = [&tile]() -> QMenu* {
            QMenu* menu = tile ? tile->findChild<QMenu*>() : nullptr;
            return menu && menu->isVisible() ? menu : nullptr;
        };
        auto* longPress = tile->findChild<LongPress*>();
        QVERIFY(longPress);

        rightClick(tile, centre);
        // Read without waiting: the event is handled before rightClick() returns. The menu must
        // therefore open without an event loop of its own, or the test would hang in the call
        // above.
        QMenu* menu = shownMenu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Supprimer"));
        menu->close();
        QTRY_VERIFY(!shownMenu());

        // A press that moves further than a drag's start is no long press (released off the
        // tile, so that it is no click either).
        const QPointF away(-QApplication::startDragDistance() - 2, centre.y());
        pointerPress(tile, centre);
        QVERIFY(longPress->isArmed());
        pointerMove(tile, centre + QPointF(QApplication::startDragDistance() + 2, 0));
        // Checked at once and not polled, because the move itself has to disarm the press, not the
        // end of its time.
        QVERIFY(!longPress->isArmed());
        pointerMove(tile, away);
        pointerRelease(tile, away);
        QVERIFY(!shownMenu());

        // In selection mode: no menu either way, the long press toggles nothing, a click does.
        auto selection = m_fixture->scope().read(mediaSelectionNotifierProvider());
        selection->toggleSelectionMode();
        rightClick(tile, centre);
        QVERIFY(!shownMenu());
        pointerPress(tile, centre);
        QVERIFY(longPress->isArmed());
        // Waits for the hold time to run out while the pointer is down, so that the release below
        // ends a long press and not a click.
        QTRY_VERIFY(!longPress->isArmed());
        pointerRelease(tile, centre);
        QVERIFY(!shownMenu());
        // The release after a hold must not count as a click, which would have selected the
        // picture.
        QVERIFY(!selection->state().isSelected(picture));
        QTest::mouseClick(tile, Qt::LeftButton);
        QVERIFY(selection->state().isSelected(picture));
        selection->clearSelection();
        selection->toggleSelectionMode();
        // Covers everything up to here: the right click, the moved press and all that happened in
        // selection mode.
        QCOMPARE(opened.size(), 0);

        // Held: the menu opens and the release that ends the press opens no slideshow.
        pointerPress(tile, centre);
        // The menu has to appear while the pointer is still down, so it is awaited before the
        // release. The assignment keeps it for closing below.
        QTRY_VERIFY((menu = shownMenu()));
        pointerRelease(tile, centre);
        QCOMPARE(opened.size(), 0);
        // The release must not close the menu either, or on a touch screen it would vanish as the
        // finger lifts.
        QVERIFY(shownMenu());
        // A short click after it is a click again.
        menu->close();
        QTRY_VERIFY(!shownMenu());
        // Ignoring a release applies to the press that opened the menu alone; the next short press
        // has to work normally.
        QTest::mouseClick(tile, Qt::LeftButton);
        QCOMPARE(opened.size(), 1);

        // "Supprimer" asks first, then deletes that picture.
        pointerPress(tile, centre);
        QTRY_VERIFY((menu = shownMenu()));
        pointerRelease(tile, centre);
        // Triggers the action directly, so the test does not depend on where the menu places its
        // entry.
        menu->actions().first()->trigger();
        DeleteMediaDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->findChild<DeleteMediaDialog*>()) && dialog->isVisible());
        // The picture must still be on the server while the dialog asks; deleting before the
        // answer would fail here.
        QVERIFY(m_fixture->server().media(kUser, m_patient.id, picture.id));
        dialog->deleteButton()->click();
        // The deletion travels as a request, so the server's store and then the end of the dialog
        // are polled. findChild() must return null, so the dialog has to be gone and not merely
        // hidden.
        QTRY_VERIFY(!m_fixture->server().media(kUser, m_patient.id, picture.id));
        QTRY_VERIFY(!m_window->findChild<DeleteMediaDialog*>());
        // A single request, so neither the earlier menus nor a doubled signal sent another one.
        QCOMPARE(m_fixture->server().requestsFor(FakePracticeServer::routeDeleteMedia()).size(), 1);
    }

    void screenshots()
    {
        MediaListSectionData* data = openPage();
        QVERIFY(data);
        // Goes through the calendar's own click, where showsTheDaysInView calls the section
        // directly. Day 27 is at index 29 - 27 = 2, the group awaited below.
        data->calendar()->clickDay(kFirstDay.addDays(27));
        MediaGroupWidget* group = nullptr;
        QTRY_VERIFY((group = qobject_cast<MediaGroupWidget*>(data->list()->itemWidget(2))));
        QTRY_COMPARE(group->tiles().last()->thumbnail()->state(),
                     MediaThumbnailWidget::State::Loaded);
        // Gives scrolling and repainting time to settle before the window is captured.
        QTest::qWait(300);
        QVERIFY(saveScreenshot(m_window, QStringLiteral("media_list_desktop.png")));
        // The same page is resized, not opened again, so the picture shows how a live page
        // rearranges itself.
        m_window->resize(800, 700);
        QTest::qWait(300);
        QVERIFY(saveScreenshot(m_window, QStringLiteral("media_list_tablet.png")));
    }

    // Skipped unless ORVANTA_BENCH is set (with QTEST_FUNCTION_TIMEOUT=900000, as it runs for
    // minutes): 2,000 pictures over 100 days served by the simulator
    // program; the first screen of thumbnails cold (empty cache), warm from disk and warm from
    // memory, against curl fetching the same thumbnails in parallel from the same simulator;
    // resident memory while scrolling the whole list.
    void benchmark()
    {
        // The waiting helpers may throw, for instance when a request fails. Caught here, that
        // becomes an ordinary test failure with its message.
        try {
            runBenchmark();
        } catch (const std::exception& error) {
            QFAIL(error.what());
        }
    }

private:
    void runBenchmark()
    {
        if (qEnvironmentVariableIsEmpty("ORVANTA_BENCH")) {
            QSKIP("set ORVANTA_BENCH to run the benchmark");
            return;
        }
        // The simulator runs as a program of its own, on a state written here in one go.
        const QString simulator =
            QDir(qEnvironmentVariable("ORVANTA_BIN_DIR")).filePath(QStringLiteral("orvanta-sim"));
        // Without ORVANTA_BIN_DIR the path is relative to the working directory; the message shows
        // the path that was tried.
        QVERIFY2(QFileInfo(simulator).isExecutable(), qPrintable(simulator));
        QTemporaryDir data;
        PatientEntity patient;
        {
            // This server only builds the data: its state is saved to the folder and it is gone at
            // the end of the block, before the simulator reads that folder. The patient is copied
            // out because the pages need its id.
            FakePracticeServer seeder;
            const PracticePatient stored =
                seeder.addPatient(kUser, QStringLiteral("Banc"), QStringLiteral("Essai"));
            patient = PatientEntity{stored.id, stored.firstName, stored.lastName,
                                    stored.lastModifiedDate};
            // 2,000 pictures over 100 days, 40 different ones (a first screen's worth).
            QList<QByteArray> jpegs;
            for (int i = 0; i < 40; ++i) {
                // Hue steps of 9 degrees over 40 pictures run from 0 to 351, so no two pictures
                // have the same colour.
                jpegs.append(
                    makeSampleJpeg(QSize(640, 480), QColor::fromHsv(i * 9 % 360, 160, 200), i));
            }
            for (int i = 0; i < 2000; ++i) {
                // Twenty pictures a day, going back from kFirstDay: i = 45 falls 2 days earlier,
                // on 30 October 2026 at 08:45, and uses JPEG 5.
                seeder.addMedia(kUser, patient.id, QStringLiteral("B_%1.jpg").arg(i),
                                jpegs[i % jpegs.size()], QStringLiteral("image/jpeg"),
                                QDateTime(kFirstDay.addDays(-(i / 20)), QTime(8, i % 60)));
            }
            QVERIFY(seeder.state().saveTo(data.path()));
        }
        // The simulator is told to use the default port, so the server in this process lets go of
        // its own first.
        m_fixture->server().close();
        // A local object, so a failed check that returns early still ends the simulator: the
        // destructor of QProcess kills a running process.
        QProcess server;
        server.setProcessChannelMode(QProcess::SeparateChannels);
        // waitForReadyRead() watches the current read channel, and the ready message is read from
        // standard error.
        server.setReadChannel(QProcess::StandardError);
        server.start(simulator,
                     {QStringLiteral("--port"), QString::number(FakePracticeServer::kDefaultPort),
                      QStringLiteral("--data"), data.path()});
        QByteArray said;
        QElapsedTimer started;
        started.start();
        // Collects the output, since the message may arrive in pieces, and stops after 60 seconds
        // or as soon as the program ends.
        while (!said.contains("practice server on") && started.elapsed() < 60000 &&
               server.state() != QProcess::NotRunning) {
            server.waitForReadyRead(100);
            said += server.readAllStandardError();
        }
        QVERIFY2(said.contains("practice server on"), said.constData());
        const qint64 simulatorPid = server.processId();

        QList<double> cold, diskWarm, memoryWarm, curl;
        qint64 peakRssKb = 0;
        // Taken before any page is opened, to compare with the peak reached while scrolling.
        const qint64 baselineRssKb = residentKb(0);
        for (int run = 0; run < 5; ++run) {
            orvanta::waitFor(NetworkImageCache::instance()->emptyCache());
            NetworkImageCache::instance()->clearMemory();
            // The order matters, as each pass lives on what the one before left. Pass 0 starts
            // with nothing and fills disk and memory, pass 1 drops the memory and reads from disk,
            // pass 2 finds everything in memory.
            for (int pass = 0; pass < 3; ++pass) {
                if (pass == 1) {
                    NetworkImageCache::instance()->clearMemory();
                }
                QElapsedTimer timer;
                timer.start();
                MediaListSectionData* data = openPageFor(patient);
                QVERIFY(data);
                const QList<MediaThumbnailWidget*> shown = visibleThumbnails(data);
                waitUntilLoaded(shown, 30000);
                // Counts from before the window is made, so it includes building the page and the
                // list request, not just the thumbnails.
                const double ms = timer.nsecsElapsed() / 1e6;
                (pass == 0 ? cold : pass == 1 ? diskWarm : memoryWarm).append(ms);
                if (pass == 0 && run == 0) {
                    qInfo("first screen: %d thumbnails", int(shown.size()));
                }
                if (pass == 0) {
                    // Runs after the cold time has been taken, with the addresses of the very
                    // thumbnails that were shown.
                    curl.append(curlMs(shown));
                }
                if (run == 0 && pass == 2) {
                    // Scroll the whole list, a screen at a time, each screen loaded in full.
                    QScrollBar* bar = data->list()->verticalScrollBar();
                    const int step = data->list()->viewport()->height();
                    // The limit lies one step past the maximum so that the clamped last round
                    // reaches the very end: with a maximum of 2500 and a step of 800 the positions
                    // are 0, 800, 1600, 2400 and 2500.
                    for (int y = 0; y <= bar->maximum() + step; y += step) {
                        bar->setValue(std::min(y, bar->maximum()));
                        QCoreApplication::processEvents();
                        // processEvents() leaves out deletions requested with deleteLater(), so
                        // they are sent by hand. Otherwise widgets that left the view would pile
                        // up and inflate the measured memory.
                        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                        waitUntilLoaded(visibleThumbnails(data), 10000, true);
                        peakRssKb = std::max(peakRssKb, residentKb(0));
                    }
                    qInfo("scrolled to the end: %d pictures decoded in memory (%lld MB)",
                          NetworkImageCache::instance()->memoryCount(),
                          NetworkImageCache::instance()->memoryBytes() / (1024 * 1024));
                }
                // Each pass needs a page of its own, and openPageFor() overwrites the pointer. It
                // is set to null because cleanup() deletes it too.
                delete m_window;
                m_window = nullptr;
            }
        }
        // Read before the simulator is stopped, as its entry under /proc goes away with it.
        const qint64 simulatorRssKb = residentKb(simulatorPid);
        server.terminate();
        server.waitForFinished(5000);
        // Sorts its own copy and takes the middle: index 2 of the five runs. The list must not be
        // empty.
        auto median = [](QList<double> values) {
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        qInfo("against the simulator process: cold %.1f ms, warm (disk) %.1f ms, warm (memory) "
              "%.1f ms, curl %.1f ms (cold/curl %.2f); peak RSS %lld MB (%lld MB before the "
              "first page; the simulator %lld MB)",
              median(cold), median(diskWarm), median(memoryWarm), median(curl),
              median(cold) / median(curl), peakRssKb / 1024, baselineRssKb / 1024,
              simulatorRssKb / 1024);
    }

    static QList<MediaThumbnailWidget*> visibleThumbnails(MediaListSectionData* data)
    {
        QList<MediaThumbnailWidget*> shown;
        const int top = data->list()->scrollOffset();
        const int bottom = top + data->list()->viewport()->height();
        for (int index : data->list()->visibleIndexes()) {
            auto* group = qobject_cast<MediaGroupWidget*>(data->list()->itemWidget(index));
            const int groupTop = data->list()->itemTop(index);
            for (MediaWidget* tile : group->tiles()) {
                // Adds the tile's place in its group to the group's place in the list. A tile
                // partly in view counts: with the view from 1000 to 1800, one from 980 to 1100 is
                // in, one from 950 to 990 is out.
                const int tileTop = groupTop + tile->geometry().top();
                if (tileTop < bottom && tileTop + tile->height() > top) {
                    shown.append(tile->thumbnail());
                }
            }
        }
        return shown;
    }

    // With flushDeletes, the days that leave the view go while waiting, as the application's
    // event loop lets them go.
    static void waitUntilLoaded(const QList<MediaThumbnailWidget*>& thumbnails, int timeoutMs,
                                bool flushDeletes = false)
    {
        // A tile of a day that leaves the view while waiting goes away.
        QList<QPointer<MediaThumbnailWidget>> shown;
        for (MediaThumbnailWidget* thumbnail : thumbnails) {
            shown.append(thumbnail);
        }
        // A thumbnail that has been deleted counts as done. One that failed does not, so it holds
        // the wait until its time is up, after which the function returns all the same.
        auto allLoaded = [&shown]() {
            for (const QPointer<MediaThumbnailWidget>& thumbnail : shown) {
                if (thumbnail && thumbnail->state() != MediaThumbnailWidget::State::Loaded) {
                    return false;
                }
            }
            return true;
        };
        QElapsedTimer timer;
        timer.start();
        while (!allLoaded() && timer.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (flushDeletes) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }

    // curl fetching the same thumbnails, six at a time like the application's HTTP client.
    static double curlMs(const QList<MediaThumbnailWidget*>& shown)
    {
        QStringList args{QStringLiteral("-s"), QStringLiteral("--parallel"),
                         QStringLiteral("--parallel-max"), QStringLiteral("6")};
        for (MediaThumbnailWidget* thumbnail : shown) {
            // curl pairs each -o with one address; an address without its own would be written to
            // standard output.
            args << QStringLiteral("-o") << QStringLiteral("/dev/null") << thumbnail->url();
        }
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral("curl"), args);
        // start() already leaves the NotRunning state, so the loop is entered even before curl is
        // up. The time returned includes starting the process.
        while (process.state() != QProcess::NotRunning) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        return timer.nsecsElapsed() / 1e6;
    }

private:
    static void rightClick(QWidget* widget, QPointF position)
    {
        // Sends the context menu event itself, in the widget's and in global coordinates.
        // sendEvent() delivers it directly, so the widget has handled it on return.
        QContextMenuEvent event(QContextMenuEvent::Mouse, position.toPoint(),
                                widget->mapToGlobal(position.toPoint()));
        QApplication::sendEvent(widget, &event);
    }

    // Of this process when pid is 0.
    static qint64 residentKb(qint64 pid)
    {
        // Reads Linux's /proc: a line such as "VmRSS:   123456 kB" loses its first 6 characters
        // and its padding, and the part before the space gives 123456. If nothing can be read, the
        // result is 0.
        QFile status(pid == 0 ? QStringLiteral("/proc/self/status")
                              : QStringLiteral("/proc/%1/status").arg(pid));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                return line.mid(6).trimmed().split(' ').first().toLongLong();
            }
        }
        return 0;
    }

    MediaListSectionData* openPageFor(const PatientEntity& patient)
    {
        m_window = new QWidget();
        m_window->resize(1400, 800);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_state = new MediaListSectionState(patient, m_window);
        layout->addWidget(m_state);
        m_window->show();
        // Turns the event loop in short slices, so that the end of loading is noticed within about
        // 2 ms and adds little to the measured time.
        while (!qobject_cast<MediaListSectionData*>(m_state->current())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        // One more turn lets the new section be laid out before the caller asks which tiles are in
        // view.
        QCoreApplication::processEvents();
        return qobject_cast<MediaListSectionData*>(m_state->current());
    }

    // Sets m_window and m_state and returns the data section, or null when the window is not
    // exposed in time or no data shows within 10 seconds, as with a list that failed. Callers
    // check for null before using it.
    MediaListSectionData* openPage()
    {
        m_window = new QWidget();
        m_window->resize(1400, 800);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_state = new MediaListSectionState(m_patient, m_window);
        layout->addWidget(m_state);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window)) {
            return nullptr;
        }
        if (!QTest::qWaitFor(
                [this]() { return qobject_cast<MediaListSectionData*>(m_state->current()); },
                10000)) {
            return nullptr;
        }
        return qobject_cast<MediaListSectionData*>(m_state->current());
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<PatientFeatureFixture> m_fixture;
    PatientEntity m_patient;
    // The parent of all that a test shows, so deleting it is enough. Null when no page is open.
    QWidget* m_window = nullptr;
    // Owned by m_window through its parent, and valid only while that window exists.
    MediaListSectionState* m_state = nullptr;
};

QTEST_MAIN(TestMediaListView)
#include "tst_media_list_view.moc"
