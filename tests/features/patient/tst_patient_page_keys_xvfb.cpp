// The ways back and the keys a new user tries on the patient page, its dialogs and the slideshow
// it opens, against the fake practice server in a real window under a private X server: the
// back arrow, Escape and the mouse's back button, the arrow keys right after opening, the end
// of the selection mode, the name in large type after a rename, and typing on the home page
// right after the start and back from the mass import.
#include "tests/features/patient/patient_test_support.h"

#include "platform/image/network_image_cache.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/toast_widget.h"
#include "platform/widgets/wrapping_label.h"
#include "src/app/page_factories.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/presentation/required_actions_notifier.h"
#include "src/core/services/version_service.h"
#include "src/features/home/presentation/pages/home_page.h"
#include "src/features/home/presentation/widgets/home_app_bar.h"
#include "src/features/media/mass_import/presentation/pages/mass_import_root_page.h"
#include "src/features/media/mass_import/presentation/state/mass_import_data_controller.h"
#include "src/features/media/presentation/media_list/providers/media_selection_provider.h"
#include "src/features/media/presentation/media_list/widgets/media_group_widget.h"
#include "src/features/media/presentation/slideshow/pages/slideshow_page.h"
#include "src/features/media/presentation/slideshow/providers/slideshow_provider.h"
#include "src/features/media/presentation/slideshow/sections/slideshow_app_bar.h"
#include "src/features/media/presentation/slideshow/sections/slideshow_section_data.h"
#include "src/features/media/presentation/slideshow/sections/slideshow_section_state.h"
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"
#include "src/features/patient/presentation/dialogs/delete_patient_dialog.h"
#include "src/features/patient/presentation/dialogs/edit_patient_dialog.h"
#include "src/features/patient/presentation/dialogs/patient_name_dialog.h"
#include "src/features/patient/presentation/pages/patient_detail_app_bar.h"
#include "src/features/patient/presentation/pages/patient_detail_page.h"
#include "src/features/patient/presentation/state/patient_list_filter_state.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "src/features/patient/presentation/widgets/patient_list_app_bar.h"
#include "src/features/patient/presentation/widgets/patient_list_search_bar.h"
#include "src/features/patient/presentation/widgets/patient_list_section_data.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state_layout.h"
#include "src/features/patient/presentation/widgets/patient_widget.h"
#include "src/features/user_settings/presentation/state/user_settings_notifier.h"
#include "testing/practice_server/picture_renditions.h"
#include "testing/screenshots.h"
#include "testing/widgets/back_inputs.h"
#include "tests/features/home/home_window.h"
#include "tests/features/media/mass_import/mass_import_service_fixture.h"
#include "tests/features/patient/patient_screens_test_support.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

const QString kUser = QStringLiteral("dr.martin@example.com");
const QString kPatientId = QStringLiteral("p-anne");
constexpr int kWaitMs = 8000;

} // namespace

class TestPatientPageKeys : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    std::unique_ptr<PatientFeatureFixture> m_fixture;
    QWidget* m_window = nullptr;
    Navigator* m_navigator = nullptr;
    HomePage* m_home = nullptr;

    FakePracticeServer& server() { return m_fixture->server(); }

    // The key goes where the keyboard is: the window's focus widget, or the window itself.
    void press(Qt::Key key)
    {
        QWidget* target = m_window->focusWidget() ? m_window->focusWidget() : m_window;
        QTest::keyClick(target, key);
    }

    PatientDetailPage* patientPage() const
    {
        return qobject_cast<PatientDetailPage*>(m_navigator->currentPage());
    }

    SlideshowPage* slideshow() const
    {
        return qobject_cast<SlideshowPage*>(m_navigator->currentPage());
    }

    SlideshowSectionData* slideshowView() const
    {
        SlideshowPage* page = slideshow();
        return page ? qobject_cast<SlideshowSectionData*>(page->body()->current()) : nullptr;
    }

    // Shows the home page in a window, as it shows after sign-in.
    bool showHome()
    {
        const HomeWindow shown = showHomeWindow(QRect(0, 0, 1280, 720));
        m_window = shown.window;
        m_navigator = shown.navigator;
        m_home = shown.home;
        return m_home && QTest::qWaitForWindowExposed(m_window);
    }

    QLineEdit* searchField() const
    {
        return m_home->patientList()->layoutView()->appBar()->searchBar()->field();
    }

    // Opens the mass import from the home bar and reads a folder of two pictures; answers the
    // root page once the pictures show in their group.
    MassImportRootPage* openMassImportFolder()
    {
        QDir folder(m_folder.path());
        if (!folder.mkpath(QStringLiteral("camera")) || !folder.cd(QStringLiteral("camera"))) {
            return nullptr;
        }
        const QDateTime taken(QDate(2026, 3, 2), QTime(9, 0));
        writeCameraPicture(folder, taken);
        writeCameraPicture(folder, taken.addSecs(60));
        MassImportRootPage::setFolderChooser(
            [path = folder.path()](QWidget*) -> QCoro::Task<std::optional<QString>> {
                co_return path;
            });
        QTest::mouseClick(m_home->appBar()->massImportButton(), Qt::LeftButton);
        MassImportRootPage* root = nullptr;
        (void)QTest::qWaitFor(
            [&]() {
                root = qobject_cast<MassImportRootPage*>(m_navigator->currentPage());
                return root && !root->graphicsEffect();
            },
            kWaitMs);
        if (!root) {
            return nullptr;
        }
        QTest::mouseClick(root->chooseFolderButton(), Qt::LeftButton);
        const bool ready = QTest::qWaitFor(
            [&]() {
                return root->importPage() &&
                       root->importPage()->dataController()->state().ready() &&
                       !root->importPage()->cards().isEmpty();
            },
            kWaitMs);
        return ready ? root : nullptr;
    }

    PatientDetailPage* openPatientPage()
    {
        if (!showHome()) {
            return nullptr;
        }
        PatientWidget* card = nullptr;
        (void)QTest::qWaitFor(
            [&]() {
                for (PatientWidget* widget :
                     m_home->patientList()->layoutView()->grid()->visibleCards()) {
                    if (widget->patient().id == kPatientId) {
                        card = widget;
                    }
                }
                return card != nullptr;
            },
            kWaitMs);
        if (!card) {
            return nullptr;
        }
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
        (void)QTest::qWaitFor([&]() { return patientPage() != nullptr; }, kWaitMs);
        return patientPage();
    }

    // Opens the slideshow with a click on the first picture of the page, as a user does.
    SlideshowSectionData* openSlideshow(PatientDetailPage* page)
    {
        MediaWidget* tile = nullptr;
        (void)QTest::qWaitFor(
            [&]() {
                for (MediaWidget* widget : page->findChildren<MediaWidget*>()) {
                    if (widget->isVisible() && !tile) {
                        tile = widget;
                    }
                }
                return tile != nullptr;
            },
            kWaitMs);
        if (!tile) {
            qWarning("no picture tile on the page");
            return nullptr;
        }
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        SlideshowSectionData* view = nullptr;
        (void)QTest::qWaitFor(
            [&]() {
                view = slideshowView();
                return view && view->isVisible();
            },
            kWaitMs);
        return view;
    }

    static void type(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        field->insert(text);
    }

private Q_SLOTS:
    void initTestCase()
    {
        AppThemeData::apply(qApp);
        QVERIFY(m_folder.isValid());
        ToastWidget::setAnimationsEnabled(false);
    }

    void init()
    {
        NetworkImageCacheOptions options;
        options.directory = m_folder.filePath(QStringLiteral("images"));
        NetworkImageCache::setInstance(std::make_shared<NetworkImageCache>(options));
        m_fixture = std::make_unique<PatientFeatureFixture>();
        QVERIFY(m_fixture->isListening());
        sl().registerSingleton<VersionService>(
            std::make_shared<VersionService>(QStringLiteral("1.4.2+37"), QStringLiteral("stable")));
        orvanta::waitFor(initFeatureUserSettings());
        resetRequiredActionsProviderForTesting();
        m_fixture->signInAs(kUser);
        server().addPatient(kUser, QStringLiteral("Anne"), QStringLiteral("Dupont"),
                            QDateTime::currentDateTimeUtc().addSecs(-60), kPatientId);
        const QDateTime day(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC);
        server().addMedia(kUser, kPatientId, QStringLiteral("a.jpg"),
                          makeSampleJpeg(QSize(320, 240), QColor(200, 80, 80), 0),
                          QStringLiteral("image/jpeg"), day);
        server().addMedia(kUser, kPatientId, QStringLiteral("b.jpg"),
                          makeSampleJpeg(QSize(320, 240), QColor(80, 200, 80), 1),
                          QStringLiteral("image/jpeg"), day.addSecs(60));
        m_fixture->scope().read(patientListFilterStateProvider())->setState(QString());
        m_fixture->scope().read(slideshowIsFullscreenStateProvider())->setState(false);
        // The mass import behind the home bar, its pictures grouped by time alone.
        installMassImportPage();
        registerScriptedMassImport();
    }

    void cleanup()
    {
        MassImportRootPage::setFolderChooser({});
        HomeAppBar::setMassImportPageFactory({});
        delete m_window;
        m_window = nullptr;
        resetRequiredActionsProviderForTesting();
        m_fixture.reset();
        NetworkImageCache::setInstance({});
    }

    // From the slideshow back to the patient page: its back arrow, Escape, the mouse's back
    // button.
    void slideshowGoesBackToThePatientPage_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("back arrow") << QStringLiteral("arrow");
        QTest::newRow("escape") << QStringLiteral("escape");
        QTest::newRow("mouse back button") << QStringLiteral("mouse");
    }

    void slideshowGoesBackToThePatientPage()
    {
        QFETCH(QString, way);
        PatientDetailPage* page = openPatientPage();
        QVERIFY(page);
        SlideshowSectionData* view = openSlideshow(page);
        QVERIFY(view);
        QToolButton* back = slideshow()->appBar()->backButton();
        QVERIFY(back->isVisible());
        QCOMPARE(back->toolTip(), QStringLiteral("Retour"));
        if (way == QLatin1String("arrow")) {
            QTest::mouseClick(back, Qt::LeftButton);
        } else if (way == QLatin1String("escape")) {
            press(Qt::Key_Escape);
        } else {
            QTest::mouseClick(view, Qt::BackButton, {}, view->rect().center());
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_navigator->currentPage(), static_cast<QWidget*>(page), kWaitMs);
        QVERIFY(page->isVisible());
        // One page back, not two.
        press(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(m_navigator->currentPage(), static_cast<QWidget*>(m_home),
                                  kWaitMs);
    }

    // In full screen (no bar, so no back arrow) Escape leaves full screen and the slideshow
    // stays; a second Escape goes back.
    void escapeInFullScreenLeavesFullScreen()
    {
        PatientDetailPage* page = openPatientPage();
        QVERIFY(page);
        SlideshowSectionData* view = openSlideshow(page);
        QVERIFY(view);
        const auto fullscreen = m_fixture->scope().read(slideshowIsFullscreenStateProvider());
        QTest::mouseClick(slideshow()->appBar()->fullscreenButton(), Qt::LeftButton);
        QTRY_VERIFY(!slideshow()->appBar()->isVisible());
        QVERIFY(fullscreen->state());

        press(Qt::Key_Escape);
        QTRY_VERIFY(!fullscreen->state());
        QVERIFY(slideshow());
        QTRY_VERIFY(slideshow()->appBar()->isVisible());

        press(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(m_navigator->currentPage(), static_cast<QWidget*>(page), kWaitMs);
    }

    // The right arrow moves to the next picture right after the slideshow opens, with no click
    // on it first.
    void rightArrowWorksRightAfterOpening()
    {
        PatientDetailPage* page = openPatientPage();
        QVERIFY(page);
        SlideshowSectionData* view = openSlideshow(page);
        QVERIFY(view);
        const auto index = m_fixture->scope().read(slideshowCurrentIndexStateProvider());
        QTRY_COMPARE(index->state(), 0);
        QVERIFY(m_window->focusWidget());
        QVERIFY(slideshow()->isAncestorOf(m_window->focusWidget()));
        press(Qt::Key_Right);
        QTRY_COMPARE(index->state(), 1);
        press(Qt::Key_Left);
        QTRY_COMPARE(index->state(), 0);
    }

    // Escape closes each patient dialog as its cancel button does: nothing changes, the page
    // stays; the mouse's back button does the same.
    void escapeClosesThePatientDialogs_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("mouse");
        for (const char* name : {"edit", "delete", "name"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, escape").arg(QLatin1String(name))))
                << QString::fromLatin1(name) << false;
        }
        QTest::newRow("edit, mouse back button") << QStringLiteral("edit") << true;
    }

    void escapeClosesThePatientDialogs()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, mouse);
        PatientDetailPage* page = openPatientPage();
        QVERIFY(page);
        QWidget* shown = nullptr;
        if (dialog == QLatin1String("edit")) {
            QTest::mouseClick(page->appBar()->editButton(), Qt::LeftButton);
            shown = waitShownChild<EditPatientDialog>(m_window, kWaitMs);
        } else if (dialog == QLatin1String("delete")) {
            QTest::mouseClick(page->appBar()->deleteButton(), Qt::LeftButton);
            shown = waitShownChild<DeletePatientDialog>(m_window, kWaitMs);
        } else {
            QTest::mouseClick(page->appBar()->zoomButton(), Qt::LeftButton);
            shown = waitShownChild<PatientNameDialog>(m_window, kWaitMs);
        }
        QVERIFY(shown);
        QPointer<QWidget> guard(shown);
        // The dialog holds the keyboard.
        QVERIFY(m_window->focusWidget());
        QVERIFY(shown == m_window->focusWidget() || shown->isAncestorOf(m_window->focusWidget()));
        if (mouse) {
            QTest::mouseClick(shown, Qt::BackButton, {}, QPoint(5, 5));
        } else {
            press(Qt::Key_Escape);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->isVisible(), kWaitMs);
        QCOMPARE(m_navigator->currentPage(), static_cast<QWidget*>(page));
        QVERIFY(server().requestsFor(FakePracticeServer::routeUpdatePatient()).isEmpty());
        QVERIFY(server().requestsFor(FakePracticeServer::routeDeletePatient()).isEmpty());
        // The keyboard is back on the page: the next Escape goes back one page.
        press(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(m_navigator->currentPage(), static_cast<QWidget*>(m_home),
                                  kWaitMs);
    }

    // Back on the home page from a patient's page or from the mass import once it has read a
    // folder, typing searches at once: the search field has the keyboard again, whichever way
    // back was taken.
    void typingAfterGoingBackReachesTheSearchField_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("input");
        QTest::newRow("escape") << QStringLiteral("patient") << QStringLiteral("escape");
        QTest::newRow("back arrow") << QStringLiteral("patient") << QStringLiteral("back arrow");
        QTest::newRow("mouse back button")
            << QStringLiteral("patient") << QStringLiteral("mouse back button");
        QTest::newRow("mass import, escape")
            << QStringLiteral("mass import") << QStringLiteral("escape");
        QTest::newRow("mass import, back arrow")
            << QStringLiteral("mass import") << QStringLiteral("back arrow");
    }

    void typingAfterGoingBackReachesTheSearchField()
    {
        QFETCH(QString, from);
        QFETCH(QString, input);
        if (from == QLatin1String("patient")) {
            PatientDetailPage* page = openPatientPage();
            QVERIFY(page);
            m_window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_window));
            if (input == QLatin1String("back arrow")) {
                QTest::mouseClick(page->appBar()->backButton(), Qt::LeftButton);
            } else {
                sendBackInput(input, m_window, page);
            }
        } else {
            QVERIFY(showHome());
            m_window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_window));
            QPointer<MassImportRootPage> root = openMassImportFolder();
            QVERIFY(root);
            // Back to the picking view, which takes the keyboard, then back home.
            const auto back = [&]() {
                if (input == QLatin1String("back arrow")) {
                    QTest::mouseClick(root->backButton(), Qt::LeftButton);
                } else {
                    sendBackInput(input, m_window, root);
                }
            };
            back();
            QTRY_VERIFY(!root->importPage());
            QWidget* picking = m_window->focusWidget();
            QVERIFY(picking && picking->isVisible() && root->isAncestorOf(picking));
            back();
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_navigator->currentPage(), static_cast<QWidget*>(m_home),
                                  kWaitMs);
        QLineEdit* search = searchField();
        QTRY_COMPARE(m_window->focusWidget(), static_cast<QWidget*>(search));
        QTest::keyClicks(m_window->focusWidget(), QStringLiteral("Dup"));
        QCOMPARE(search->text(), QStringLiteral("Dup"));
        QCOMPARE(m_fixture->scope().read(patientListFilterStateProvider())->state(),
                 QStringLiteral("Dup"));
    }

    // Right after the start, while the patient list still loads, typing is for the search
    // field once the list shows it, with no click first.
    void typingRightAfterTheStartReachesTheSearchField()
    {
        PracticeRouteScript slow;
        slow.delayMs = 500;
        slow.times = 1;
        server().scriptRoute(FakePracticeServer::routeGetPatients(), slow);
        QVERIFY(showHome());
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_home->patientList()->layoutView()->grid()->visibleCards().isEmpty(), kWaitMs);
        QLineEdit* search = searchField();
        QTRY_COMPARE(m_window->focusWidget(), static_cast<QWidget*>(search));
        QTest::keyClicks(m_window->focusWidget(), QStringLiteral("Dup"));
        QCOMPARE(search->text(), QStringLiteral("Dup"));
    }

    // Tab shows where the keyboard is on the home page and on the patient page: the control it
    // reaches is drawn with a ring, which goes with the keyboard to the next control.
    void tabShowsWhereTheKeyboardIs_data()
    {
        QTest::addColumn<bool>("patientPage");
        QTest::newRow("home page") << false;
        QTest::newRow("patient page") << true;
    }

    void tabShowsWhereTheKeyboardIs()
    {
        QFETCH(bool, patientPage);
        QWidget* page = nullptr;
        if (patientPage) {
            page = openPatientPage();
        } else {
            QVERIFY(showHome());
            page = m_home;
            QTRY_VERIFY_WITH_TIMEOUT(
                !m_home->patientList()->layoutView()->grid()->visibleCards().isEmpty(), kWaitMs);
        }
        QVERIFY(page);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        // The page has faded in.
        QTRY_VERIFY(!page->graphicsEffect());
        QTRY_VERIFY(m_window->focusWidget());
        // The first control Tab reaches that is not a text field (a field shows its own border).
        QWidget* control = nullptr;
        for (int tab = 0; tab < 10 && !control; ++tab) {
            QTest::keyClick(m_window->focusWidget(), Qt::Key_Tab);
            QWidget* focused = m_window->focusWidget();
            QVERIFY(focused && page->isAncestorOf(focused));
            if (!qobject_cast<QLineEdit*>(focused)) {
                control = focused;
            }
        }
        QVERIFY(control);
        QVERIFY(saveScreenshot(m_window, patientPage ? QStringLiteral("patient page, tab.png")
                                                     : QStringLiteral("home page, tab.png")));
        const QImage withFocus = control->grab().toImage();
        QTest::keyClick(control, Qt::Key_Tab);
        QTRY_VERIFY(m_window->focusWidget() != control);
        QVERIFY(control->grab().toImage() != withFocus);
    }

    // In selection mode a way back ends the selection first, as "Quitter le mode sélection"
    // does, and the page stays; the next one goes back to the home page.
    void aWayBackEndsTheSelectionFirst_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("selectAll");
        for (const char* input : {"escape", "mouse back button", "alt+left"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, all selected").arg(QLatin1String(input))))
                << QString::fromLatin1(input) << true;
        }
        QTest::newRow("escape, nothing selected") << QStringLiteral("escape") << false;
    }

    void aWayBackEndsTheSelectionFirst()
    {
        QFETCH(QString, input);
        QFETCH(bool, selectAll);
        PatientDetailPage* page = openPatientPage();
        QVERIFY(page);
        const auto selection = m_fixture->scope().read(mediaSelectionNotifierProvider());
        PatientDetailAppBar* bar = page->appBar();
        QTest::mouseClick(bar->selectionModeButton(), Qt::LeftButton);
        QTRY_VERIFY(selection->state().isSelectionMode);
        QTRY_VERIFY(bar->closeSelectionButton()->isVisible());
        if (selectAll) {
            QTRY_VERIFY_WITH_TIMEOUT(bar->selectAllButton()->isEnabled(), kWaitMs);
            QTest::mouseClick(bar->selectAllButton(), Qt::LeftButton);
            QTRY_COMPARE(selection->state().selectedCount(), 2);
            QCOMPARE(bar->title(), QStringLiteral("2 sélectionné(s)"));
            QVERIFY(saveScreenshot(m_window, QStringLiteral("selection, %1.png").arg(input)));
        }

        sendBackInput(input, m_window, page);
        QTRY_VERIFY(!selection->state().isSelectionMode);
        QCOMPARE(selection->state().selectedCount(), 0);
        QCOMPARE(m_navigator->currentPage(), static_cast<QWidget*>(page));
        QTRY_VERIFY(bar->selectionModeButton()->isVisible());
        QCOMPARE(bar->title(), QStringLiteral("Dupont Anne"));

        sendBackInput(input, m_window, page);
        QTRY_COMPARE_WITH_TIMEOUT(m_navigator->currentPage(), static_cast<QWidget*>(m_home),
                                  kWaitMs);
    }

    // "Afficher le nom en grand" shows the name the patient list holds now, renamed on this
    // workstation or pushed by another; the page's title follows the edit made from the page
    // only.
    void nameInLargeTypeAfterARename_data()
    {
        QTest::addColumn<bool>("here");
        QTest::newRow("renamed here") << true;
        QTest::newRow("renamed on another workstation") << false;
    }

    void nameInLargeTypeAfterARename()
    {
        QFETCH(bool, here);
        PatientDetailPage* page = openPatientPage();
        QVERIFY(page);
        if (here) {
            QTest::mouseClick(page->appBar()->editButton(), Qt::LeftButton);
            auto* edit = waitShownChild<EditPatientDialog>(m_window, kWaitMs);
            QVERIFY(edit);
            type(edit->firstNameField(), QStringLiteral("Annie"));
            QTest::mouseClick(edit->submitButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<EditPatientDialog*>(), kWaitMs);
        } else {
            // What the handler of pushed events does with a rename from another workstation.
            m_fixture->scope()
                .read(patientListNotifierProvider())
                ->updatePatient(
                    makePatient(kPatientId, QStringLiteral("Dupont"), QStringLiteral("Annie")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            [this]() {
                for (const PatientEntity& p :
                     m_fixture->scope().read(patientListNotifierProvider())->latestPatients()) {
                    if (p.id == kPatientId) {
                        return p.firstName == QLatin1String("Annie");
                    }
                }
                return false;
            }(),
            kWaitMs);
        QTRY_COMPARE(page->appBar()->title(),
                     here ? QStringLiteral("Dupont Annie") : QStringLiteral("Dupont Anne"));
        QTest::mouseClick(page->appBar()->zoomButton(), Qt::LeftButton);
        auto* name = waitShownChild<PatientNameDialog>(m_window, kWaitMs);
        QVERIFY(name);
        QCOMPARE(name->nameText()->text(), QStringLiteral("Dupont Annie"));
        QTest::mouseClick(name->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_window->findChild<PatientNameDialog*>());
    }
};

QTEST_MAIN(TestPatientPageKeys)
#include "tst_patient_page_keys_xvfb.moc"
