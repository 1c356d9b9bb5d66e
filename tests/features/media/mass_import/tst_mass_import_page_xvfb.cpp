/*
 * Drives the mass import of camera pictures through the real widgets, from the home bar to the
 * uploads a fake practice server receives. Most of the longer tests write pictures into their own
 * subfolder, script which file names split the groups and which patient name is recognised, then
 * open that folder and click through the page. Splits and hints must be in place before the folder
 * is opened, because grouping happens while it is read. Work runs asynchronously on the event
 * loop, so results are polled rather than checked once. Smaller tests check the name, search and
 * column rules and the upright display directly.
 */
#include "platform/image/exif_reader.h"
#include "platform/navigation/navigator.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/card_dialog.h"
#include "platform/widgets/lazy_item_list.h"
#include "platform/widgets/toast_host.h"
#include "src/app/page_factories.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/features/home/presentation/widgets/home_app_bar.h"
#include "src/features/media/application/picture_file_dialog.h"
#include "src/features/media/mass_import/domain/usecases/load_and_group_local_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/regroup_analyzed_media_use_case.h"
#include "src/features/media/mass_import/presentation/pages/mass_import_page.h"
#include "src/features/media/mass_import/presentation/pages/mass_import_root_page.h"
#include "src/features/media/mass_import/presentation/state/mass_import_data_controller.h"
#include "src/features/media/mass_import/presentation/state/mass_import_providers.h"
#include "src/features/media/mass_import/presentation/widgets/mass_import_group_card.h"
#include "src/features/media/mass_import/presentation/widgets/mass_media_image_widget.h"
#include "src/features/media/mass_import/presentation/widgets/mass_media_widget.h"
#include "src/features/media/mass_import/presentation/widgets/patient_selection_side_sheet.h"
#include "src/features/media/presentation/widgets/media_image_error_widget.h"
#include "src/features/patient/presentation/dialogs/create_patient_dialog.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "testing/pictures/oversized_jpeg.h"
#include "tests/features/legacy_import/legacy_import_test_support.h"
#include "tests/features/media/file_dialog_choice.h"
#include "tests/features/media/mass_import/home_window_fixture.h"
#include "tests/features/media/mass_import/mass_import_service_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <limits>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
// Base time of the generated pictures. Tests place groups and single pictures by adding seconds to
// it, so the expected order of tiles and cards follows from these offsets.
const QDateTime kStart(QDate(2024, 5, 6), QTime(9, 0));

// An upright portrait picture in four coloured quarters: green, red / blue, yellow.
const QList<QColor> kQuarters{Qt::green, Qt::red, Qt::blue, Qt::yellow};

// The sides differ (60 by 90) and the four quarters have different colours, so a turn, a mirroring
// or a swap of the sides each gives a picture that can be told from the upright one.
QImage uprightPortrait()
{
    QImage upright(60, 90, QImage::Format_RGB32);
    for (int y = 0; y < upright.height(); ++y) {
        for (int x = 0; x < upright.width(); ++x) {
            // The lower half adds 2 and the right half adds 1, giving an index into kQuarters.
            // Pixel (45, 10) gives 0 + 1, red; pixel (10, 80) gives 2 + 0, blue.
            const int quarter =
                (y < upright.height() / 2 ? 0 : 2) + (x < upright.width() / 2 ? 0 : 1);
            upright.setPixelColor(x, y, kQuarters.at(quarter));
        }
    }
    return upright;
}

// What a camera stores for that picture under an EXIF orientation: stored pixel (x, y) is the
// upright pixel the tag places it at (row 0 and column 0 of the stored picture are the sides
// the tag names).
QImage storedFor(const QImage& upright, int orientation)
{
    // Orientations 5 to 8 exchange rows and columns, so the 60 by 90 picture is stored as 90 by
    // 60.
    const bool swapped = orientation >= 5;
    const int storedWidth = swapped ? upright.height() : upright.width();
    const int storedHeight = swapped ? upright.width() : upright.height();
    QImage stored(storedWidth, storedHeight, QImage::Format_RGB32);
    for (int y = 0; y < storedHeight; ++y) {
        for (int x = 0; x < storedWidth; ++x) {
            const int rx = storedWidth - 1 - x;
            const int by = storedHeight - 1 - y;
            // One candidate source pixel per orientation, in the order 1 to 8. For orientation 6
            // the stored pixel (0, 0) takes {by, x} = (59, 0), the upright picture's top right
            // corner. Candidates of the other group of four can lie outside the upright picture,
            // which does no harm because only the chosen one is read.
            const QList<QPoint> shown{{x, y}, {rx, y}, {rx, by}, {x, by},
                                      {y, x}, {by, x}, {by, rx}, {y, rx}};
            // The orientation must be 1 to 8: it is used as an index with 1 taken off, and the
            // list has exactly eight entries.
            stored.setPixel(x, y, upright.pixel(shown.at(orientation - 1)));
        }
    }
    return stored;
}

// The quarter colour a grabbed tile shows around a point, as the nearest of the four.
int quarterAt(const QImage& shown, QPointF at)
{
    // The point is given as fractions of the width and height, so the same point fits a grab of
    // whatever size. Both must stay below 1, since 1.0 would land one pixel past the edge.
    const QColor colour = shown.pixelColor(static_cast<int>(at.x() * shown.width()),
                                           static_cast<int>(at.y() * shown.height()));
    int nearest = -1;
    int best = std::numeric_limits<int>::max();
    for (int i = 0; i < kQuarters.size(); ++i) {
        const QColor& q = kQuarters.at(i);
        // Distance is the sum of the three channel differences. Against red, a pixel (250, 10, 5)
        // gives 5 + 10 + 5 = 20.
        const int distance = std::abs(q.red() - colour.red()) +
                             std::abs(q.green() - colour.green()) +
                             std::abs(q.blue() - colour.blue());
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    // The limit leaves room for the colour shifts of JPEG compression but rejects what is none of
    // the four. White is nearest to yellow at a distance of 255, so it gives -1 and the comparison
    // in the test fails.
    return best < 120 ? nearest : -1;
}

// Looks through the widgets of the whole application, so dialogs and sheets are found wherever
// they are parented. Without a name the first visible widget of the type wins, in no promised
// order, so this suits types shown once at a time. Answers null when there is none, which lets
// callers poll with it. The pointer does not follow a deletion: tests that wait for a widget to go
// keep it in a QPointer.
template <typename T> T* findVisible(const QString& name = {})
{
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* typed = qobject_cast<T*>(widget);
        if (typed && typed->isVisible() && (name.isEmpty() || typed->objectName() == name)) {
            return typed;
        }
    }
    return nullptr;
}
} // namespace

// Qt Test runs init and cleanup around each test function and around each row of a data-driven
// one, so a row starts with a new window, scope and server. Only the temporary folder is shared,
// which is why the tests use separate subfolders or file names in it.
class TestMassImportPage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Folder of the screenshots, settled once in initTestCase. By default it lies inside m_dir and
    // disappears with it.
    QString m_shotsDir;
    // Holds the fake server and its settings. It has to outlive the window and the scope, so
    // cleanup releases it last.
    std::unique_ptr<LegacyImportEnvironment> m_env;
    // The scripted grouping: splits holds the names of pictures that open a group, hints maps such
    // a name to the patient name recognised on it. Both use bare file names without a folder. The
    // instance is replaced in init, so entries do not carry over to the next test.
    std::shared_ptr<ScriptedGroupingService> m_grouping;
    // Deleted by hand in cleanup, which resets only this one of the three pointers. The navigator
    // and app bar belong to the same made window and must not be used between cleanup and the next
    // init.
    QWidget* m_window = nullptr;
    Navigator* m_navigator = nullptr;
    HomeAppBar* m_appBar = nullptr;

    // Pending events are handled first so that queued layouts and repaints are in the picture. A
    // failed save marks the test as failed, but the QVERIFY returns only from this helper and the
    // calling test goes on.
    void shoot(const QString& name)
    {
        QCoreApplication::processEvents();
        QVERIFY(m_window->grab().save(QDir(m_shotsDir).filePath(name + ".png")));
    }

    // Looks only at the cards the page has built, not at groups scrolled out of reach. With no
    // cards at all it answers true, so the number of cards is worth checking first.
    bool allTilesLoaded(MassImportPage* page)
    {
        for (MassImportGroupCard* card : page->cards()) {
            for (MassMediaWidget* tile : card->tiles()) {
                if (!tile->imageWidget()->isLoaded()) {
                    return false;
                }
            }
        }
        return true;
    }

    // Opens the mass import from the home bar and picks the folder; answers the import page
    // once its groups show (none when they do not), and sets root to the open root page.
    MassImportPage* openFolder(const QString& folderPath, QPointer<MassImportRootPage>* root)
    {
        // Replaces the folder chooser with one that answers at once. It is set for the whole class
        // and stays until cleanup clears it, so the path is captured by value.
        MassImportRootPage::setFolderChooser(
            [folderPath](QWidget*) -> QCoro::Task<std::optional<QString>> {
                co_return folderPath;
            });
        QTest::mouseClick(m_appBar->massImportButton(), Qt::LeftButton);
        // The root page counts as open only when it is visible, is the navigator's current page
        // and carries no graphics effect any more. Clicking earlier could hit a page that is still
        // being brought in.
        const bool shown = QTest::qWaitFor([&]() {
            *root = findVisible<MassImportRootPage>();
            return *root && m_navigator->currentPage() == *root && !(*root)->graphicsEffect();
        });
        if (!shown) {
            return nullptr;
        }
        QTest::mouseClick((*root)->chooseFolderButton(), Qt::LeftButton);
        // A large folder read under the sanitizers on a busy machine takes well over the
        // default five seconds.
        constexpr int kReadTimeoutMs = 120000;
        // The root is checked again at each poll because the QPointer turns null if the page goes
        // away during the wait. A read that never becomes ready ends as a null page after two
        // minutes, which the callers check.
        const bool ready = QTest::qWaitFor(
            [&]() {
                return *root && (*root)->importPage() &&
                       (*root)->importPage()->dataController()->state().ready();
            },
            kReadTimeoutMs);
        return ready ? (*root)->importPage() : nullptr;
    }

    // Writes `count` camera pictures a minute apart from `from`, the first one a split picture.
    QStringList writeGroup(const QDir& folder, const QDateTime& from, int count)
    {
        // The paths come back in time order, with the split picture at index 0. A group of 4
        // therefore has 3 pictures that are sent, and tests compare uploads from index 1 on.
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            paths.append(writeCameraPicture(folder, from.addSecs(i * 60)));
        }
        // Needs a count of at least 1, since an empty list has no first path. The split has to be
        // registered before the folder is opened.
        m_grouping->splits.insert(QFileInfo(paths.first()).fileName());
        return paths;
    }

    // Finds a button by its exact visible text, for dialogs whose buttons have no accessor used
    // here. Hidden buttons are passed over, and the answer is null when none fits.
    QPushButton* dialogButton(QWidget* dialog, const QString& text)
    {
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == text && button->isVisible()) {
                return button;
            }
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Setting ORVANTA_SHOTS_DIR keeps the screenshots after the run; otherwise they go into
        // the temporary folder.
        m_shotsDir = qEnvironmentVariable("ORVANTA_SHOTS_DIR", m_dir.filePath("shots"));
        QDir().mkpath(m_shotsDir);
    }

    // The order matters: the scope is emptied before anything is registered, and the services and
    // the page factory are in place before the window is made, so nothing shown reads a leftover
    // of the test before.
    void init()
    {
        AppScope::instance().clear();
        m_env = std::make_unique<LegacyImportEnvironment>(m_dir.filePath("prefs.ini"));
        // The import tests compare the file name of each upload with the local file's name.
        m_env->server().setSuffixUploadNames(false);
        // Kept so that a test can add splits and hints after the registration and before it opens
        // its folder.
        m_grouping = registerScriptedMassImport();
        installMassImportPage();
        AppThemeData::apply(qApp);
        const testing::HomeWindow made = testing::makeHomeWindow(QSize(1200, 800));
        m_window = made.window;
        m_navigator = made.navigator;
        m_appBar = made.appBar;
        m_window->show();
        // Clicks, grabs and findVisible rely on a window that is really on screen, so no test
        // starts before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // Also runs after a failed test. The two class-wide hooks are cleared first because they would
    // outlive the window. Then users go before what they use: the window with its pages, then the
    // scope with its controllers, then the server they talk to.
    void cleanup()
    {
        MassImportRootPage::setFolderChooser({});
        HomeAppBar::setMassImportPageFactory({});
        delete m_window;
        m_window = nullptr;
        AppScope::instance().clear();
        m_env.reset();
    }

    // The first word becomes the last name and all remaining words the first name, with blanks at
    // the ends dropped.
    void proposesNamesFromTheQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("firstName");
        QTest::newRow("three words") << "Dupont Jean Marc"
                                     << "Dupont"
                                     << "Jean Marc";
        QTest::newRow("one word") << "Dupont"
                                  << "Dupont"
                                  << "";
        QTest::newRow("blanks only") << "   "
                                     << ""
                                     << "";
        // A tab separates words like a blank, and runs count once: the words are Le, Goff and
        // Anne, joined again with single blanks. A last name of two words is thus cut after its
        // first word, which the user can correct in the dialog's fields.
        QTest::newRow("runs of blanks and a tab") << "  Le\tGoff   Anne "
                                                  << "Le"
                                                  << "Goff Anne";
    }
    void proposesNamesFromTheQuery()
    {
        QFETCH(QString, query);
        QFETCH(QString, lastName);
        QFETCH(QString, firstName);
        // The pair holds the last name first. Both parts are plain strings, so swapping them would
        // compile without a word.
        const auto [last, first] = PatientSelectionBody::proposedNames(query);
        QCOMPARE(last, lastName);
        QCOMPARE(first, firstName);
    }

    // The create row appears when there is a query that no patient's full name equals, whatever
    // the case. Partial matches do not suppress it.
    void offersPatientsByQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<bool>("createRow");
        // An empty query offers everybody and nothing to create. The expected order puts "dupont
        // Zoé" behind "Martin Claire", so the two spellings of Dupont are not brought together.
        QTest::newRow("empty") << "" << QStringList{"Dupont Jean", "Martin Claire", "dupont Zoé"}
                               << false;
        QTest::newRow("other case of a full name")
            << "MARTIN CLAIRE" << QStringList{"Martin Claire"} << false;
        // Both spellings match without regard to case, yet neither full name equals the query, so
        // creating a patient stays possible.
        QTest::newRow("part of names")
            << "dupont" << QStringList{"Dupont Jean", "dupont Zoé"} << true;
        QTest::newRow("nobody") << "Curie" << QStringList{} << true;
    }
    void offersPatientsByQuery()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, offered);
        QFETCH(bool, createRow);
        const QDateTime date(QDate(2024, 1, 2), QTime(9, 0));
        // The patients are passed in the reverse of the expected order, so the body has to arrange
        // them itself. It lives on the stack and is gone at the end of the row, before cleanup
        // deletes the window it was given.
        PatientSelectionBody body({PatientEntity{"3", "Zoé", "dupont", date},
                                   PatientEntity{"2", "Claire", "Martin", date},
                                   PatientEntity{"1", "Jean", "Dupont", date}},
                                  AppScope::instance(), m_window);
        body.searchField()->setText(query);
        QStringList names;
        for (const PatientEntity& patient : body.offeredPatients()) {
            names.append(patient.fullName());
        }
        QCOMPARE(names, offered);
        QCOMPARE(body.showsCreateRow(), createRow);
        // The create row is one more list row after the patients: "dupont" gives 2 + 1 = 3 rows.
        QCOMPARE(body.list()->count(), offered.size() + (createRow ? 1 : 0));
        // Clearing must bring back all three patients and drop the create row, whatever the query
        // was.
        body.clearButton()->click();
        QCOMPARE(body.offeredPatients().size(), 3);
        QVERIFY(!body.showsCreateRow());
    }

    // Under the pointer, the back arrow stays white on the bar's blue under a light round veil,
    // as on the other pages, never inside a white square that hides it.
    void theHoveredBackButtonKeepsItsArrow()
    {
        QTest::mouseClick(m_appBar->massImportButton(), Qt::LeftButton);
        QPointer<MassImportRootPage> root;
        // The macro evaluates the whole expression at each poll, so the assignment inside it looks
        // the page up again until it is there, current and free of effects.
        QTRY_VERIFY((root = findVisible<MassImportRootPage>()) &&
                    m_navigator->currentPage() == root && !root->graphicsEffect());
        QToolButton* back = root->backButton();
        QTest::mouseMove(back, back->rect().center());
        if (!back->underMouse()) {
            // The window system may not report the pointer: mark the button as under it.
            back->setAttribute(Qt::WA_UnderMouse, true);
        }
        // Paints at once instead of queueing an update, so the hovered look is there before the
        // grab.
        back->repaint();
        // The button's area is taken from the window and not from the button alone, so the bar
        // painted behind it is in the picture too.
        const QImage shot =
            m_window->grab(QRect(back->mapTo(m_window, QPoint(0, 0)), back->size())).toImage();
        back->setAttribute(Qt::WA_UnderMouse, false);
        QVERIFY(shot.save(QDir(m_shotsDir).filePath("mass_import_back_hovered.png")));
        // White and grey have equal channels and fail this test, while a blue lightened by a veil
        // passes as long as blue stays more than 60 above red.
        const auto bluish = [](const QColor& colour) {
            return colour.blue() > colour.red() + 60;
        };
        // Above the arrow, inside the round, and in the corner outside it: blue.
        QVERIFY(bluish(shot.pixelColor(shot.width() / 2, 4)));
        QVERIFY(bluish(shot.pixelColor(1, 1)));
        // Around the middle, the white arrow on blue.
        int white = 0;
        int blue = 0;
        // The square around the middle is 21 by 21 pixels, 441 in all. Both limits are needed: a
        // white square behind the arrow would leave too few blue pixels, and a missing arrow too
        // few white ones. Blended edge pixels may count as neither.
        for (int y = shot.height() / 2 - 10; y <= shot.height() / 2 + 10; ++y) {
            for (int x = shot.width() / 2 - 10; x <= shot.width() / 2 + 10; ++x) {
                const QColor colour = shot.pixelColor(x, y);
                white += colour.lightness() > 235 ? 1 : 0;
                blue += bluish(colour) ? 1 : 0;
            }
        }
        QVERIFY2(
            white > 20 && blue > 100,
            qPrintable(
                QStringLiteral("%1 white and %2 blue pixels in the middle").arg(white).arg(blue)));
    }

    // "Choisir des fichiers" opens the picture import's own file dialog: the files selected in
    // its list are picked whole, also a name that holds a double quote, alone or among others.
    void chosenFilesArePickedWhole_data()
    {
        // Double quotes are what a file dialog's name field uses to set several names apart, so
        // names that hold one are the difficult case. The rows need a file system that accepts
        // such names.
        QTest::addColumn<QStringList>("names");
        QTest::newRow("a quote in the one name") << QStringList{QStringLiteral("a\"b.jpg")};
        QTest::newRow("a name in quotes among two")
            << QStringList{QStringLiteral("Photo \"avant\".jpg"), QStringLiteral("suite.jpg")};
    }

    // Goes through the dialog as a user would, from the button to the accepted selection, and
    // compares the full paths the root page ends up with.
    void chosenFilesArePickedWhole()
    {
        QFETCH(QStringList, names);
        // A folder of its own per row, so the dialog lists just the files written here.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QStringList expected;
        for (const QString& name : names) {
            expected << folder.filePath(name);
            QVERIFY(uprightPortrait().save(expected.last(), "JPEG"));
        }
        QTest::mouseClick(m_appBar->massImportButton(), Qt::LeftButton);
        QPointer<MassImportRootPage> root;
        QTRY_VERIFY((root = findVisible<MassImportRootPage>()) &&
                    m_navigator->currentPage() == root && !root->graphicsEffect());
        QTest::mouseClick(root->chooseFilesButton(), Qt::LeftButton);
        QFileDialog* chooser = nullptr;
        // The dialog is searched among the window's children and may exist before it is shown,
        // hence the second condition.
        QTRY_VERIFY((chooser = m_window->findChild<QFileDialog*>()) && chooser->isVisible());
        QVERIFY(dynamic_cast<PictureFileDialog*>(chooser));
        QVERIFY(selectInFileDialog(chooser, folder.path(), names));
        QVERIFY(pressFileDialogAccept(chooser));
        // The picked paths are set some time after the dialog is accepted, so their presence is
        // awaited before they are read.
        QTRY_VERIFY(root->pickedPaths());
        QStringList picked = *root->pickedPaths();
        // Both lists are sorted because the order in which the dialog hands over files is not
        // under test.
        picked.sort();
        expected.sort();
        QCOMPARE(picked, expected);
    }

    // Leaving spacing aside, the tiles grow with the window: 299 / 2 is about 150 pixels, 500 / 3
    // about 167, 1000 / 5 is 200 and 1400 / 6 about 233. The exact widths at which a column is
    // added are not covered.
    void columnsFollowTheWindowWidth_data()
    {
        QTest::addColumn<int>("widthPx");
        QTest::addColumn<int>("columns");
        QTest::newRow("299") << 299 << 2;
        QTest::newRow("500") << 500 << 3;
        QTest::newRow("1000") << 1000 << 5;
        QTest::newRow("1400") << 1400 << 6;
    }
    void columnsFollowTheWindowWidth()
    {
        QFETCH(int, widthPx);
        QFETCH(int, columns);
        QCOMPARE(MassImportGroupCard::columnsForWidth(widthPx), columns);
    }

    // The full path with two groups: one gets its patient from the recognised name, the other from
    // the side sheet. Then the pictures are sent, the originals deleted and the page left again.
    void importsAFolderFromTheHomeBar()
    {
        const PracticePatient dupont = m_env->server().addPatient(kLegacyUserId, "Jean", "Dupont");
        const PracticePatient martin =
            m_env->server().addPatient(kLegacyUserId, "Claire", "Martin");
        // Read after both patients exist on the server and awaited before the folder opens, so the
        // recognised name has a loaded list to be matched against.
        auto patients = AppScope::instance().read(patientListNotifierProvider());
        QTRY_VERIFY(patients->state().hasData());

        QDir folder(m_dir.path());
        QVERIFY(folder.mkpath("camera") && folder.cd("camera"));
        QList<QStringList> groups;
        for (int g = 0; g < 2; ++g) {
            // Groups begin 7200 seconds apart: the first runs from 9:00 to 9:03, the second from
            // 11:00 to 11:03.
            groups.append(writeGroup(folder, kStart.addSecs(g * 7200), 4));
        }
        // Only the first group gets a recognised name. The second must therefore show the prompt
        // to choose a patient.
        m_grouping->hints.insert(QFileInfo(groups.at(0).first()).fileName(), "dupont jean");
        QPointer<MassImportRootPage> root;
        MassImportPage* page = openFolder(folder.path(), &root);
        QVERIFY(page);
        QCOMPARE(page->cards().size(), 2);
        QTRY_VERIFY(allTilesLoaded(page));
        QCOMPARE(page->cards().at(0)->patientButton()->text(), "Dupont Jean");
        QCOMPARE(page->cards().at(1)->patientButton()->text(), "Choisir un patient");
        // Nothing is selected yet, so a transfer must not be possible even though one group
        // already has its patient.
        QVERIFY(!page->transferButton()->isEnabled());
        shoot("02-groups");

        // The split picture's info dialog shows its recognised text.
        MassMediaWidget* splitTile = page->cards().at(0)->tiles().at(0);
        QVERIFY(splitTile->media().isSplitTrigger);
        // Held in a QPointer because accepting the dialog may delete it; the wait below accepts
        // both a deleted and a hidden dialog.
        QPointer<ScrimDialog> info = splitTile->showInfoDialog();
        QTRY_VERIFY(info && info->isVisible());
        QVERIFY(findVisible<QPushButton>("CopyOcrButton"));
        shoot("02b-info");
        info->accept();
        QTRY_VERIFY(!info || !info->isVisible());

        QTest::mouseClick(page->cards().at(1)->patientButton(), Qt::LeftButton);
        PatientSelectionSideSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = findVisible<PatientSelectionSideSheet>()));
        // "mar" fits only Martin Claire, and as it is not her full name the create row is offered
        // as well.
        QTest::keyClicks(sheet->body()->searchField(), "mar");
        QTRY_COMPARE(sheet->body()->offeredPatients().size(), 1);
        QVERIFY(sheet->body()->showsCreateRow());
        // Waits until the sheet has slid in fully, its left edge one sheet width from the window's
        // right edge. Before that the rows are still moving under the click that follows.
        QTRY_COMPARE(sheet->sheet()->x(), m_window->width() - PatientSelectionSideSheet::kWidthPx);
        shoot("03-side-sheet");
        QListWidget* list = sheet->body()->list();
        // List rows are not widgets, so the click goes to the viewport at the middle of the row's
        // rectangle, which is in viewport coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QTRY_COMPARE(page->cards().at(1)->patientButton()->text(), "Martin Claire");
        QTRY_VERIFY(!findVisible<PatientSelectionSideSheet>());

        for (MassImportGroupCard* card : page->cards()) {
            QTest::mouseClick(card->selectionBox(), Qt::LeftButton);
        }
        // Two groups of 4 less one split picture each make 2 x 3 = 6: the split pictures are not
        // counted.
        QTRY_COMPARE(page->countsLabel()->text(), "6 sélectionné(s) · 2 groupe(s) · 2 patient(s)");
        QVERIFY(page->transferButton()->isEnabled());
        shoot("04-selected");

        QTest::mouseClick(page->transferButton(), Qt::LeftButton);
        QPushButton* yes = nullptr;
        // The question comes only once the uploads are through, which may take longer than the
        // default wait.
        QTRY_VERIFY_WITH_TIMEOUT((yes = findVisible<QPushButton>("DeleteOriginalsButton")), 15000);
        // The two split pictures, never sent, go with their groups: the question says so.
        auto* splitLine = findVisible<QLabel>("SplitPicturesAlsoDeleted");
        QVERIFY(splitLine);
        QCOMPARE(splitLine->text(),
                 "Les 2 image(s) de séparation de ces groupes seront aussi supprimées.");
        shoot("05-result");
        QTest::mouseClick(yes, Qt::LeftButton);
        // The last file of the second group is awaited first, then the emptied state of the page.
        // Only after both are all the paths checked one by one.
        QTRY_VERIFY(!QFile::exists(groups.at(1).at(3)));
        QTRY_VERIFY(page->dataController()->state().ready() &&
                    page->dataController()->state().ready()->groupContexts.isEmpty());
        shoot("06-after-deletion");

        for (const QStringList& paths : groups) {
            for (const QString& path : paths) {
                QVERIFY2(!QFile::exists(path), qPrintable(path));
            }
        }
        const auto uploads = m_env->server().requestsFor(FakePracticeServer::routeUploadMedia());
        QCOMPARE(uploads.size(), 6);
        for (int i = 0; i < 6; ++i) {
            // Uploads come group by group in time order. Upload 4 gives group 4 / 3 = 1 and file 4
            // % 3 + 1 = 2, the third file of the second group; the added 1 skips the split
            // picture.
            const int g = i / 3;
            QCOMPARE(uploads.at(i).parameters.value("patientId").toString(),
                     g == 0 ? dupont.id : martin.id);
            QCOMPARE(*uploads.at(i).parts.first().fileName,
                     QFileInfo(groups.at(g).at(i % 3 + 1)).fileName());
            QCOMPARE(uploads.at(i).answeredStatus, 200);
        }

        // Back to the picking view, then back home.
        QTest::mouseClick(root->backButton(), Qt::LeftButton);
        // The first press on the back button only closes the import view and keeps the root page.
        // Its data controller has to be gone from the scope then, and the second press leaves the
        // root page itself.
        QTRY_VERIFY(!root->importPage());
        QVERIFY(!AppScope::instance().peek(massImportDataControllerProvider()));
        QTest::mouseClick(root->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!root);
    }

    // Covers the three ends of a creation begun in the side sheet, namely cancelled, refused by
    // the server and accepted, and then that the new patient is usable for a transfer.
    void createsThePatientFromTheSideSheet()
    {
        m_env->server().addPatient(kLegacyUserId, "Jean", "Dupont");
        auto patients = AppScope::instance().read(patientListNotifierProvider());
        QTRY_VERIFY(patients->state().hasData());
        QDir folder(m_dir.path());
        QVERIFY(folder.mkpath("create") && folder.cd("create"));
        const QStringList paths = writeGroup(folder, kStart, 4);

        QPointer<MassImportRootPage> root;
        MassImportPage* page = openFolder(folder.path(), &root);
        QVERIFY(page);
        QCOMPARE(page->cards().size(), 1);
        MassImportGroupCard* card = page->cards().at(0);
        QCOMPARE(card->patientButton()->text(), "Choisir un patient");

        QTest::mouseClick(card->patientButton(), Qt::LeftButton);
        QPointer<PatientSelectionSideSheet> sheet;
        QTRY_VERIFY((sheet = findVisible<PatientSelectionSideSheet>()));
        QTest::keyClicks(sheet->body()->searchField(), "Curie Marie");
        QTRY_VERIFY(sheet->body()->showsCreateRow());
        QVERIFY(sheet->body()->offeredPatients().isEmpty());
        QListWidget* list = sheet->body()->list();
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), "Créer \"Curie Marie\"");
        // The create row is the last one of the list, and its index is worked out at each click.
        // The list belongs to the sheet, so this must not be called once the sheet has closed.
        const auto clickCreateRow = [list]() {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(list->count() - 1)).center());
        };

        // Cancelling the creation leaves the sheet open with the same query.
        clickCreateRow();
        // Reused for each opening. As a QPointer it turns null when a closed dialog is deleted, so
        // the next search starts clean.
        QPointer<CreatePatientDialog> dialog;
        QTRY_VERIFY((dialog = findVisible<CreatePatientDialog>()));
        QCOMPARE(dialog->title(), "Créer \"Curie Marie\" ?");
        QCOMPARE(dialog->lastNameField()->text(), "Curie");
        QCOMPARE(dialog->firstNameField()->text(), "Marie");
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->body()->query(), "Curie Marie");
        // Cancelling must not have sent anything, which also makes the later count of creation
        // requests exact.
        QVERIFY(m_env->server().requestsFor(FakePracticeServer::routeCreatePatient()).isEmpty());

        // A refusal of the server keeps the dialog open over the sheet; the next try creates.
        PracticeRouteScript failing;
        failing.statusCode = 500;
        failing.body = R"({"error":{"code":"INTERNAL_ERROR","message":"boom"}})";
        // Only the next creation request is refused; the one after it gets the server's normal
        // answer.
        failing.times = 1;
        m_env->server().scriptRoute(FakePracticeServer::routeCreatePatient(), failing);
        clickCreateRow();
        QTRY_VERIFY((dialog = findVisible<CreatePatientDialog>()));
        shoot("10-create-dialog");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // The refusal shows as a text in the dialog, which stays open, so the second try needs
        // only another press on the same button.
        QTRY_COMPARE(dialog->errorText(), CreatePatientDialog::kFailureError);
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(card->patientButton()->text(), "Choisir un patient");
        shoot("11-create-refused");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // The card is fetched from the page again, so the check does not depend on the earlier
        // widget having survived the change of state.
        QTRY_COMPARE(page->cards().at(0)->patientButton()->text(), "Curie Marie");
        QTRY_VERIFY(!sheet);
        QVERIFY(!findVisible<CreatePatientDialog>());
        shoot("12-created-assigned");

        const auto created = m_env->server().requestsFor(FakePracticeServer::routeCreatePatient());
        // One refused and one accepted request. The cancelled attempt adds none.
        QCOMPARE(created.size(), 2);
        // A constant copy of the server's list, so both iterators of the search belong to the same
        // unchanging container.
        const auto serverPatients = m_env->server().state().user(kLegacyUserId)->patients;
        const auto curie = std::find_if(
            serverPatients.cbegin(), serverPatients.cend(), [](const PracticePatient& patient) {
                return patient.lastName == "Curie" && patient.firstName == "Marie";
            });
        QVERIFY(curie != serverPatients.cend());
        // The id given by the server, against which the page's state and the later uploads are
        // compared.
        const QString curieId = curie->id;
        // The patient list holds the new patient, and so does the page's state.
        QTRY_VERIFY(page->dataController()->state().ready()->patients.size() == 2);
        QCOMPARE(page->dataController()->state().ready()->groupContexts.at(0).patient->id, curieId);

        // The next opening of the sheet offers it.
        QTest::mouseClick(page->cards().at(0)->patientButton(), Qt::LeftButton);
        QTRY_VERIFY((sheet = findVisible<PatientSelectionSideSheet>()));
        QStringList offered;
        for (const PatientEntity& patient : sheet->body()->offeredPatients()) {
            offered.append(patient.fullName());
        }
        // The new patient appears in front of Dupont Jean, in the order of the names and not at
        // the end of the list.
        QCOMPARE(offered, QStringList({"Curie Marie", "Dupont Jean"}));
        // Closing the sheet without a choice must leave the patient already assigned.
        QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        QCOMPARE(page->cards().at(0)->patientButton()->text(), "Curie Marie");

        // The transfer sends the group's pictures under the new patient; the originals are kept.
        QTest::mouseClick(page->cards().at(0)->selectionBox(), Qt::LeftButton);
        QTRY_COMPARE(page->countsLabel()->text(), "3 sélectionné(s) · 1 groupe(s) · 1 patient(s)");
        QTest::mouseClick(page->transferButton(), Qt::LeftButton);
        QPushButton* keep = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((keep = findVisible<QPushButton>("KeepOriginalsButton")), 15000);
        shoot("13-created-transferred");
        QTest::mouseClick(keep, Qt::LeftButton);
        QTRY_VERIFY(!findVisible<QPushButton>("KeepOriginalsButton"));
        // After the transfer the selection is back to nothing, although the originals were kept.
        QTRY_COMPARE(page->countsLabel()->text(), "0 sélectionné(s) · 0 groupe(s) · 0 patient(s)");
        const auto uploads = m_env->server().requestsFor(FakePracticeServer::routeUploadMedia());
        QCOMPARE(uploads.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(uploads.at(i).parameters.value("patientId").toString(), curieId);
            // Index 0 is the split picture, so upload i belongs to path i + 1.
            QCOMPARE(*uploads.at(i).parts.first().fileName, QFileInfo(paths.at(i + 1)).fileName());
            QCOMPARE(uploads.at(i).answeredStatus, 200);
        }
        // Covers the split picture too: keeping the originals applies to all four files.
        for (const QString& path : paths) {
            QVERIFY2(QFile::exists(path), qPrintable(path));
        }
    }

    // One unreadable file among good ones must show its own error without stopping its neighbours,
    // and it must remain selectable.
    void anErrorTileShowsItsDetails()
    {
        QDir folder(m_dir.path());
        QVERIFY(folder.mkpath("broken") && folder.cd("broken"));
        QStringList paths = writeGroup(folder, kStart, 2);
        // The name carries the time in milliseconds, two minutes after the start. The pictures
        // before it lie at 0 and 1 minute, so this one becomes the third tile, index 2.
        const QString broken = folder.filePath(
            QStringLiteral("IMG_%1.jpg").arg(kStart.addSecs(120).toMSecsSinceEpoch()));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("these bytes are no picture");
        file.close();

        QPointer<MassImportRootPage> root;
        MassImportPage* page = openFolder(folder.path(), &root);
        QVERIFY(page);
        QCOMPARE(page->cards().size(), 1);
        QCOMPARE(page->cards().at(0)->tiles().size(), 3);
        MassMediaWidget* tile = page->cards().at(0)->tiles().at(2);
        QCOMPARE(tile->media().path, broken);
        QTRY_VERIFY(tile->imageWidget()->error());
        // The readable neighbour still loads, so the failure stays with its own tile.
        QTRY_VERIFY(page->cards().at(0)->tiles().at(1)->imageWidget()->isLoaded());
        MediaImageErrorWidget* errorTile = tile->imageWidget()->errorWidget();
        QVERIFY(errorTile && errorTile->isVisible());
        QCOMPARE(errorTile->failureText(), *tile->imageWidget()->error());
        QVERIFY(!errorTile->failureText().isEmpty());
        QCOMPARE(tile->pointerLayer()->toolTip(), MediaImageErrorWidget::kDetailsTitle);

        // A click on the error tile opens the details and leaves the selection as it was.
        QWidget* layer = tile->pointerLayer();
        // A third of the way down is well above the time strip at the lower edge, so the click
        // lands on the error itself.
        QTest::mouseClick(layer, Qt::LeftButton, {},
                          QPoint(layer->width() / 2, layer->height() / 3));
        QPointer<CardDialog> details;
        QTRY_VERIFY((details = findVisible<CardDialog>("MediaImageErrorDetailsDialog")));
        QCOMPARE(details->titleLabel()->text(), "Détail de l'erreur");
        auto* text = details->findChild<QLabel*>("ErrorDetailsText");
        QVERIFY(text);
        // The dialog shows the same failure text as the tile, and the text can be selected with
        // the mouse for copying.
        QCOMPARE(text->text(), errorTile->failureText());
        QVERIFY(text->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QCOMPARE(page->countsLabel()->text(), "0 sélectionné(s) · 0 groupe(s) · 0 patient(s)");
        shoot("20-error-details");
        QPushButton* close = dialogButton(details, "Fermer");
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!details);

        // The time strip still selects the picture, and the selection is drawn over the error.
        tile = page->cards().at(0)->tiles().at(2);
        // Tile and layer are fetched again after the dialog, so the click does not rely on the
        // earlier pointers.
        layer = tile->pointerLayer();
        // The click goes to half the strip's height above the lower edge, the middle of the time
        // strip, where a click selects instead of opening the details.
        QTest::mouseClick(
            layer, Qt::LeftButton, {},
            QPoint(layer->width() / 2, layer->height() - MassMediaWidget::kTimeStripPx / 2));
        // The unreadable picture counts as selected. The patient count stays 0 because no name was
        // scripted for this group.
        QTRY_COMPARE(page->countsLabel()->text(), "1 sélectionné(s) · 1 groupe(s) · 0 patient(s)");
        QTRY_VERIFY(page->cards().at(0)->tiles().at(2)->isSelected());
        QVERIFY(!findVisible<CardDialog>("MediaImageErrorDetailsDialog"));
        shoot("21-error-selected");
    }

    // Two makes times eight orientations give 16 rows, so a rule that depends on the make would
    // show up as well.
    void tilesShowPicturesUpright_data()
    {
        QTest::addColumn<QString>("make");
        QTest::addColumn<int>("orientation");
        for (const QString& make : {QStringLiteral("Canon"), QStringLiteral("Apple")}) {
            for (int orientation = 1; orientation <= 8; ++orientation) {
                QTest::addRow("%s %d", qPrintable(make), orientation) << make << orientation;
            }
        }
    }
    void tilesShowPicturesUpright()
    {
        QFETCH(QString, make);
        QFETCH(int, orientation);
        QDir folder(m_dir.path());
        QVERIFY(folder.mkpath("upright") && folder.cd("upright"));
        // The rows share one folder, so make and orientation in the name keep their files apart.
        const QString path =
            folder.filePath(QStringLiteral("%1_%2.jpg").arg(make).arg(orientation));
        // High quality keeps the colours close enough to the four originals for quarterAt to
        // recognise them.
        QVERIFY(storedFor(uprightPortrait(), orientation).save(path, "JPEG", 95));
        ExifTags tags;
        tags.make = make;
        tags.orientation = orientation;
        // Written after the save, because saving the image creates the file anew.
        QVERIFY(ExifReader::write(path, tags));

        auto* tile = new MassMediaImageWidget(path, m_window);
        // The tile is square while the picture is upright. Fitted whole, 60 by 90 becomes 80 by
        // 120 and spans x from 20 to 100, so the sampled points at 30 and 90 lie inside the
        // picture, as they also do if it is cropped to fill.
        tile->setGeometry(0, 0, 120, 120);
        tile->show();
        tile->raise();
        QTRY_VERIFY(tile->isLoaded());
        QCOMPARE(tile->orientation(), orientation);
        const QImage shown = tile->grab().toImage();
        const QList<int> quarters{quarterAt(shown, {0.25, 0.25}), quarterAt(shown, {0.75, 0.25}),
                                  quarterAt(shown, {0.25, 0.75}), quarterAt(shown, {0.75, 0.75})};
        // The upright order, row by row. A picture with orientation 3 shown as stored would give
        // 3, 2, 1, 0.
        QCOMPARE(quarters, (QList<int>{0, 1, 2, 3}));
        if (orientation == 6) {
            shoot(QStringLiteral("30-upright-%1-6").arg(make));
        }
        delete tile;
    }

    // A size beyond what the tile accepts must lead to a message that names the size, not to a
    // picture.
    void aPictureTooLargeShowsTheErrorTile()
    {
        QDir folder(m_dir.path());
        QVERIFY(folder.mkpath("huge") && folder.cd("huge"));
        writeGroup(folder, kStart, 1);
        // One minute after the split picture, so the large one is the second tile of the same
        // group.
        const QString huge = folder.filePath(
            QStringLiteral("IMG_%1.jpg").arg(kStart.addSecs(60).toMSecsSinceEpoch()));
        // Decoded, 23000 x 23000 is 529 million pixels, about 2.1 GB at four bytes each.
        QVERIFY(writeJpegDeclaringSize(huge, 23000, 23000));

        QPointer<MassImportRootPage> root;
        MassImportPage* page = openFolder(folder.path(), &root);
        QVERIFY(page);
        QCOMPARE(page->cards().size(), 1);
        MassMediaWidget* tile = page->cards().at(0)->tiles().at(1);
        QCOMPARE(tile->media().path, huge);
        QTRY_VERIFY(tile->imageWidget()->error());
        QCOMPARE(*tile->imageWidget()->error(),
                 QStringLiteral("Image trop grande (23000 x 23000)"));
        QVERIFY(tile->imageWidget()->errorWidget() &&
                tile->imageWidget()->errorWidget()->isVisible());
        QCOMPARE(tile->imageWidget()->errorWidget()->failureText(),
                 QStringLiteral("Image trop grande (23000 x 23000)"));
    }

    // Guards the cost of a very long list: only cards near the view may exist as widgets, and a
    // card built later must show the current state.
    void tenThousandGroupsBuildOnlyTheCardsInView()
    {
        QDir folder(m_dir.path());
        QVERIFY(folder.mkpath("many") && folder.cd("many"));
        // One small picture is encoded once and its bytes are written to all the files, which
        // keeps the preparation short.
        QByteArray jpeg;
        {
            QImage image(24, 16, QImage::Format_RGB32);
            image.fill(QColor(90, 140, 200));
            QBuffer buffer(&jpeg);
            QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "JPEG"));
        }
        constexpr int kGroups = 10000;
        for (int i = 0; i < kGroups; ++i) {
            const QString name =
                QStringLiteral("IMG_%1.jpg").arg(kStart.addSecs(i * 60).toMSecsSinceEpoch());
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size());
            // Each picture is a split picture, so each opens its own group and there are as many
            // groups as files.
            m_grouping->splits.insert(name);
        }

        QPointer<MassImportRootPage> root;
        MassImportPage* page = openFolder(folder.path(), &root);
        QVERIFY(page);
        LazyItemList* list = page->cardList();
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->count(), kGroups);
        // Three conditions together: something is visible, fewer than 40 cards are built, and each
        // visible index is among the built ones. Without the first, a list that shows nothing
        // would pass.
        const auto builtFew = [&]() {
            const QList<int> built = list->builtIndexes();
            const QList<int> visible = list->visibleIndexes();
            return !visible.isEmpty() && built.size() < 40 &&
                   std::all_of(visible.cbegin(), visible.cend(),
                               [&built](int index) { return built.contains(index); });
        };
        QVERIFY(builtFew());
        // The page's cards are just the built ones, so their number says nothing about the number
        // of groups.
        QCOMPARE(page->cards().size(), list->builtIndexes().size());
        QCOMPARE(list->builtIndexes().first(), 0);
        shoot("40-ten-thousand-groups");

        // Far down, the cards there are built and those at the top are gone.
        list->scrollToIndex(7500);
        QTRY_VERIFY(list->visibleIndexes().contains(7500));
        QVERIFY(builtFew());
        // The card at the top has been given up, so a card pointer must not be used after
        // scrolling away from it.
        QVERIFY(!list->builtIndexes().contains(0));
        auto* card = qobject_cast<MassImportGroupCard*>(list->itemWidget(7500));
        QVERIFY(card);
        // Confirms that index and group belong together: 7500 x 60 = 450000 seconds, 5 days and 5
        // hours after the start.
        QCOMPARE(card->context().group.mediaList.first().lastModifiedDate,
                 kStart.addSecs(7500 * 60));
        QCOMPARE(card->tiles().size(), 1);

        // A card built now shows the selection made meanwhile.
        QTest::mouseClick(card->selectionBox(), Qt::LeftButton);
        // The group holds only its split picture, which is never counted, so the totals stay at 0
        // while the box itself changes to "all".
        QTRY_COMPARE(page->countsLabel()->text(), "0 sélectionné(s) · 0 groupe(s) · 0 patient(s)");
        QTRY_COMPARE(card->selectionBox()->property("selectionState").toString(), "all");
        list->scrollToIndex(0);
        list->scrollToIndex(7500);
        QTRY_VERIFY(list->visibleIndexes().contains(7500));
        // Read again from the list after the trip to the top, since the widget for this index may
        // be a new one.
        card = qobject_cast<MassImportGroupCard*>(list->itemWidget(7500));
        QVERIFY(card);
        QCOMPARE(card->selectionBox()->property("selectionState").toString(), "all");
    }

    // The last group has no name read (its session had no split picture): at the usual size
    // and at the window's smallest, each way of going to the end of the list shows its whole
    // patient button, which opens the side sheet. The keys work without a click on the list
    // first.
    void theLastGroupIsReachedWhole_data()
    {
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("1280 x 720") << QSize(1280, 720);
        QTest::newRow("640 x 360") << QSize(640, 360);
    }
    // Two named groups fill the list so that the unnamed last one starts below the view; each way
    // of scrolling is then tried from the top.
    void theLastGroupIsReachedWhole()
    {
        QFETCH(QSize, windowSize);
        m_env->server().addPatient(kLegacyUserId, "Jean", "Dupont");
        auto patients = AppScope::instance().read(patientListNotifierProvider());
        QTRY_VERIFY(patients->state().hasData());
        m_window->resize(windowSize);
        QTRY_COMPARE(m_window->size(), windowSize);
        QDir folder(m_dir.path());
        // The width in the name keeps the two rows' pictures in separate folders of the shared
        // temporary folder.
        const QString name = QStringLiteral("last-group-%1").arg(windowSize.width());
        QVERIFY(folder.mkpath(name) && folder.cd(name));
        // A group of 8 from 9:00 and one of 5 from 9:30. Both get the recognised name on their
        // split picture, so only the last card can show the prompt.
        for (const QStringList& named :
             {writeGroup(folder, kStart, 8), writeGroup(folder, kStart.addSecs(30 * 60), 5)}) {
            m_grouping->hints.insert(QFileInfo(named.first()).fileName(), "dupont jean");
        }
        // Five pictures from 12:00 on without a registered split. The gap in time makes them a
        // third group, which the count below confirms.
        for (int i = 0; i < 5; ++i) {
            writeCameraPicture(folder, kStart.addSecs(3 * 3600 + i * 60));
        }

        QPointer<MassImportRootPage> root;
        MassImportPage* page = openFolder(folder.path(), &root);
        QVERIFY(page);
        LazyItemList* list = page->cardList();
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->count(), 3);
        QScrollBar* bar = list->verticalScrollBar();
        // Looked up at each call, because the last card exists only while it is near the view.
        // Null means that it is not built.
        const auto lastButton = [list]() -> QPushButton* {
            auto* card = qobject_cast<MassImportGroupCard*>(list->itemWidget(2));
            return card ? card->patientButton() : nullptr;
        };
        // The button's rectangle is moved into viewport coordinates and must lie inside
        // completely; a button cut off at the edge does not count.
        const auto lastButtonInView = [&]() {
            QPushButton* button = lastButton();
            return button && button->isVisible() && button->text() == "Choisir un patient" &&
                   list->viewport()->rect().contains(
                       QRect(button->mapTo(list->viewport(), QPoint(0, 0)), button->size()));
        };
        const QPoint centre = list->viewport()->rect().center();
        // Keys go where the keyboard is: the list has it as soon as its groups are shown.
        QWindow* keyboard = m_window->windowHandle();
        const QList<std::pair<const char*, std::function<void()>>> toTheEnd{
            {"End",
             [keyboard]() {
                 QTest::keyClick(keyboard, Qt::Key_End);
             }},
            {"Page Down",
             [keyboard, bar]() {
                 // The bar's end is read again at each step because it can change as cards are
                 // built. The limit of 20 makes a list that does not move end in a failed check
                 // and not in an endless loop.
                 for (int page = 0; page < 20 && bar->value() < bar->maximum(); ++page) {
                     QTest::keyClick(keyboard, Qt::Key_PageDown);
                 }
             }},
            {"wheel",
             [list, bar, centre]() {
                 for (int notch = 0; notch < 200 && bar->value() < bar->maximum(); ++notch) {
                     // An angle delta of -120 is one usual notch of the wheel downwards, 15
                     // degrees counted in eighths of a degree.
                     QWheelEvent wheel(centre, list->viewport()->mapToGlobal(centre), QPoint(),
                                       QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                       Qt::NoScrollPhase, false);
                     QApplication::sendEvent(list->viewport(), &wheel);
                 }
             }},
            {"scroll bar",
             [bar]() {
                 bar->triggerAction(QAbstractSlider::SliderToMaximum);
             }},
        };
        // The key presses are sent to the window and reach whatever holds the focus, so this has
        // to hold before the first of them.
        QCOMPARE(m_window->focusWidget(), list);
        for (const auto& [way, scroll] : toTheEnd) {
            bar->setValue(0);
            // The button must be out of view at the start, or the way of scrolling would prove
            // nothing.
            QVERIFY2(!lastButtonInView(), way);
            // The comma repeats the scrolling at each poll before looking, so an end that moves
            // further down while cards are built is still reached.
            QTRY_VERIFY2((scroll(), lastButtonInView()), way);
        }
        if (windowSize == QSize(1280, 720)) {
            // Tiles decode once they are drawn: those in view.
            const auto shownTilesLoaded = [page, list]() {
                for (MassImportGroupCard* card : page->cards()) {
                    for (MassMediaWidget* tile : card->tiles()) {
                        // Only tiles that touch the viewport are asked for. The others may never
                        // load, and waiting for them would run into the time limit.
                        const QRect shown(tile->mapTo(list->viewport(), QPoint(0, 0)),
                                          tile->size());
                        if (shown.intersects(list->viewport()->rect()) &&
                            !tile->imageWidget()->isLoaded()) {
                            return false;
                        }
                    }
                }
                return true;
            };
            QTRY_VERIFY(shownTilesLoaded());
            shoot("50-last-group-at-the-end");
        }

        // The last way tried has left the list at its end, so the last card is built and its
        // button can be clicked.
        QTest::mouseClick(lastButton(), Qt::LeftButton);
        QPointer<PatientSelectionSideSheet> sheet;
        QTRY_VERIFY((sheet = findVisible<PatientSelectionSideSheet>()));
        QTRY_COMPARE(sheet->sheet()->x(), m_window->width() - PatientSelectionSideSheet::kWidthPx);
        QCOMPARE(sheet->body()->offeredPatients().size(), 1);
        if (windowSize == QSize(1280, 720)) {
            shoot("51-last-group-side-sheet");
        }
        QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
    }

    // Leaving during a transfer must stop it after the upload under way, and the originals must
    // stay on disk.
    void leavingThePageStopsItsTransfer()
    {
        m_env->server().addPatient(kLegacyUserId, "Jean", "Dupont");
        auto patients = AppScope::instance().read(patientListNotifierProvider());
        QTRY_VERIFY(patients->state().hasData());
        QDir folder(m_dir.path());
        QVERIFY(folder.mkpath("leaving") && folder.cd("leaving"));
        const QStringList paths = writeGroup(folder, kStart, 6);
        m_grouping->hints.insert(QFileInfo(paths.first()).fileName(), "dupont jean");
        PracticeRouteScript slow;
        // Each upload is answered after 300 ms, which leaves time to go back while the first one
        // is still open.
        slow.delayMs = 300;
        m_env->server().scriptRoute(FakePracticeServer::routeUploadMedia(), slow);
        const auto uploads = [this]() {
            return m_env->server().requestsFor(FakePracticeServer::routeUploadMedia());
        };

        QPointer<MassImportRootPage> root;
        // A QPointer, because the test waits for the page to be deleted.
        QPointer<MassImportPage> page = openFolder(folder.path(), &root);
        QVERIFY(page);
        QTest::mouseClick(page->cards().at(0)->selectionBox(), Qt::LeftButton);
        // Six pictures less the split one: five would be sent if the transfer ran to its end.
        QTRY_COMPARE(page->countsLabel()->text(), "5 sélectionné(s) · 1 groupe(s) · 1 patient(s)");
        QTest::mouseClick(page->transferButton(), Qt::LeftButton);
        // The first request has reached the server, so what follows really happens in the middle
        // of a transfer.
        QTRY_VERIFY(!uploads().isEmpty());

        // The import view goes away under its progress dialog: its controllers go with it.
        root->backButton()->click();
        // The page has to be deleted, not just hidden, and the transfer controller has to leave
        // the scope with it.
        QTRY_VERIFY(!page);
        QVERIFY(!AppScope::instance().peek(massImportTransferControllerProvider()));
        // The upload under way is answered; no other one starts after it.
        QTRY_VERIFY(uploads().first().answeredStatus == 200);
        // Watches for 2 x 300 + 500 = 1100 ms, longer than the delay of one answer, so a second
        // upload would have time to arrive. The check passes only if the condition stays false for
        // all that time.
        QVERIFY(!QTest::qWaitFor([&]() { return uploads().size() > 1; }, 2 * slow.delayMs + 500));
        QCOMPARE(uploads().size(), 1);
        for (const QString& path : paths) {
            QVERIFY(QFile::exists(path));
        }
    }
};

// Makes the QApplication that widgets need and runs the slots. The include after it brings in the
// meta-object code, which a class with Q_OBJECT defined in a .cpp file requires.
QTEST_MAIN(TestMassImportPage)
#include "tst_mass_import_page_xvfb.moc"
