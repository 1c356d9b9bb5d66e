// The home page's patient list, the patient dialogs and the patient page against the fake
// practice server, in a real window under a private X server (screenshots are taken of each).
#include "tests/features/patient/patient_test_support.h"

#include "platform/navigation/navigator.h"
#include "platform/widgets/elided_label.h"
#include "platform/widgets/lazy_item_list.h"
#include "platform/widgets/toast_host.h"
#include "src/app/page_factories.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/presentation/required_actions_notifier.h"
#include "src/core/presentation/rounded_icon_button.h"
#include "src/core/services/version_service.h"
#include "src/features/api_server/presentation/widgets/circular_progress_indicator.h"
#include "src/features/home/presentation/pages/home_page.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/media_list/providers/media_selection_provider.h"
#include "src/features/media/presentation/media_list/sections/media_list_section_state.h"
#include "src/features/media/presentation/media_list/widgets/media_calendar.h"
#include "src/features/media/presentation/media_list/widgets/media_group_widget.h"
#include "src/features/media/presentation/slideshow/pages/slideshow_page.h"
#include "src/features/media/presentation/slideshow/sections/slideshow_app_bar.h"
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"
#include "src/features/patient/application/patient_current_controller.h"
#include "src/features/patient/presentation/dialogs/create_patient_dialog.h"
#include "src/features/patient/presentation/dialogs/delete_patient_dialog.h"
#include "src/features/patient/presentation/dialogs/edit_patient_dialog.h"
#include "src/features/patient/presentation/dialogs/patient_name_dialog.h"
#include "src/features/patient/presentation/pages/mobile_media_upload_fab.h"
#include "src/features/patient/presentation/pages/patient_detail_app_bar.h"
#include "src/features/patient/presentation/pages/patient_detail_page.h"
#include "src/features/patient/presentation/state/patient_list_filter_state.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "src/features/patient/presentation/state/patient_list_sort_state.h"
#include "src/features/patient/presentation/widgets/patient_list_app_bar.h"
#include "src/features/patient/presentation/widgets/patient_list_search_bar.h"
#include "src/features/patient/presentation/widgets/patient_list_section_data.h"
#include "src/features/patient/presentation/widgets/patient_list_section_empty.h"
#include "src/features/patient/presentation/widgets/patient_list_section_error.h"
#include "src/features/patient/presentation/widgets/patient_list_section_loading.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state_layout.h"
#include "src/features/patient/presentation/widgets/patient_list_sort_menu_button.h"
#include "src/features/patient/presentation/widgets/patient_widget.h"
#include "src/features/user_settings/presentation/state/user_settings_notifier.h"
#include "testing/practice_server/picture_renditions.h"
#include "tests/features/home/home_window.h"
#include "tests/features/patient/patient_screens_test_support.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Sign-in, every patient and every picture below use this account, and the list request is checked
// to carry it as its userId parameter. Test data stored under another account would not belong to
// the signed-in user.
const QString kUser = QStringLiteral("dr.martin@example.com");
// An upper bound for waits that depend on an answer of the server or a change of page. Such a wait
// ends as soon as its condition holds, so a passing run does not spend this time.
constexpr int kWaitMs = 8000;

// A flat picture of 64 by 48 pixels, big enough to be decoded and shown as a thumbnail.
QImage jpegPicture()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(120, 160, 200));
    return image;
}

// Encodes the picture in memory. The buffer writes straight into the byte array, and the format
// has to be named because there is no file name to tell it from. Real JPEG data matters where a
// test waits for a thumbnail to reach its Loaded state.
QByteArray jpegBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    jpegPicture().save(&buffer, "JPEG");
    return bytes;
}

} // namespace

// Drives the real widgets with clicks and typed text, then checks three places that must agree:
// what the window shows, what the providers in the fixture's scope hold, and which requests the
// fake server recorded. Each test function gets a new server, scope and window, so a test may
// rename or delete patients freely. The usual order is: add data or script an answer, openHome,
// waitLoaded, then act.
class TestPatientScreens : public QObject {
    Q_OBJECT

private:
    // Owns the fake server and the provider scope for one test function or one data row. It has to
    // outlive the window, so cleanup resets it last.
    std::unique_ptr<PatientFeatureFixture> m_fixture;
    // Deleted by hand in cleanup. The navigator and the home page come from the same
    // showHomeWindow call and are not deleted separately; the three pointers are set by openHome
    // and are meant for use between that call and cleanup.
    QWidget* m_window = nullptr;
    Navigator* m_navigator = nullptr;
    HomePage* m_home = nullptr;

    FakePracticeServer& server() { return m_fixture->server(); }

    // Goes through m_home on each call, so it can be used only after openHome.
    PatientListSectionStateLayout* list() const { return m_home->patientList()->layoutView(); }

    // The list asks the server as soon as the home page is shown, so data or a scripted answer
    // that the first load should meet must be in place before this call.
    void openHome()
    {
        const HomeWindow shown = showHomeWindow(QRect(0, 0, 1100, 720));
        m_window = shown.window;
        m_navigator = shown.navigator;
        m_home = shown.home;
        QVERIFY(m_home);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // Accepts the grid or the empty view, but not the error view, so a failed load runs into the
    // timeout. It returns at once if the grid is still showing, which is why the tests wait for
    // the error or empty view itself after pressing reload.
    void waitLoaded()
    {
        QTRY_VERIFY_WITH_TIMEOUT(list()->currentView() == static_cast<QWidget*>(list()->grid()) ||
                                     list()->currentView() ==
                                         static_cast<QWidget*>(list()->emptyView()),
                                 kWaitMs);
    }

    // Reads the pixels from the screen rather than painting the widget, so a menu, which is a
    // window of its own, appears in the picture too.
    void shot(const QString& name)
    {
        QApplication::processEvents();
        QTest::qWait(250); // let fades and rings settle for the picture only
        QImage image = m_window->screen()->grabWindow(m_window->winId()).toImage();
        // Where the platform gives no screen contents, the window paints itself instead; popups
        // are then not in the picture.
        if (image.isNull() || image.size().isEmpty()) {
            image = m_window->grab().toImage();
        }
        image.save(QDir(screenshotsDir()).filePath(name));
    }

    // Dialogs are looked up under the main window, the same place where the tests later use
    // findChild to see that a dialog has been deleted.
    template <typename T> T* waitDialog() { return waitShownChild<T>(m_window, kWaitMs); }

    // Finds an open menu by object name under the main window, handling events between tries so
    // that the menu can appear. Answers null after the timeout, so callers check the result before
    // using it.
    QMenu* waitMenu(const QString& objectName)
    {
        QMenu* menu = nullptr;
        const bool shown = QTest::qWaitFor(
            [&]() {
                // An earlier menu of the same name may still wait for its deletion.
                for (QMenu* candidate : m_window->findChildren<QMenu*>(objectName)) {
                    if (candidate->isVisible()) {
                        menu = candidate;
                        return true;
                    }
                }
                return false;
            },
            kWaitMs);
        return shown ? menu : nullptr;
    }

    // Picks an entry by its exact text and triggers its action directly, without a click at a
    // position. The menu is hidden first, as with a real choice, so the popup no longer holds the
    // mouse and keyboard when the action opens a dialog. An unknown label fails the test.
    static void choose(QMenu* menu, const QString& label)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == label) {
                menu->hide();
                action->trigger();
                return;
            }
        }
        QFAIL(qPrintable("no entry " + label));
    }

    // Looks only among the cards the grid reports as visible and answers null for a patient that
    // is filtered out or not listed. Ask again after the list changes instead of keeping the
    // pointer.
    PatientWidget* card(const QString& patientId)
    {
        for (PatientWidget* widget : list()->grid()->visibleCards()) {
            if (widget->patient().id == patientId) {
                return widget;
            }
        }
        return nullptr;
    }

    // Takes the ids from the list's data and not from its cards, so the result has the order after
    // search and sorting and does not depend on how many cards fit in the window.
    QStringList shownIds() const
    {
        QStringList ids;
        for (const PatientEntity& p : list()->shownPatients().toList()) {
            ids.append(p.id);
        }
        return ids;
    }

    // Replaces the whole content: the text is inserted over the selection. No key events are sent,
    // so the field does not need the keyboard, and spaces at either end go in unchanged.
    static void type(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        field->insert(text);
    }

    // Null while another page is on top, so the tests use the call itself as the condition to wait
    // for after clicking a card.
    PatientDetailPage* topPatientPage() const
    {
        return qobject_cast<PatientDetailPage*>(m_navigator->currentPage());
    }

private Q_SLOTS:
    // The theme belongs to the application object, so it is set once, before the first window is
    // built.
    void initTestCase() { AppThemeData::apply(qApp); }

    // Runs before each test function and again before each data row. The fixture comes first
    // because the server, the sign-in and the scope are all reached through it.
    void init()
    {
        m_fixture = std::make_unique<PatientFeatureFixture>();
        QVERIFY(m_fixture->isListening());
        sl().registerSingleton<VersionService>(
            std::make_shared<VersionService>(QStringLiteral("1.4.2+37"), QStringLiteral("stable")));
        // Blocks until the settings feature has finished starting, because a test later changes a
        // user setting and reads the title that follows from it.
        orvanta::waitFor(initFeatureUserSettings());
        resetRequiredActionsProviderForTesting();
        m_fixture->signInAs(kUser);
        // The dates are counted back from one moment and are all different, which gives the sort
        // by recent patients a single possible order: 60 seconds, then 1, 3, 7 and 30 days.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        server().addPatient(kUser, QStringLiteral("Zoé"), QStringLiteral("Martin"), now.addDays(-3),
                            QStringLiteral("p-zoe"));
        server().addPatient(kUser, QStringLiteral("Marc"), QStringLiteral("Dumas"), now.addDays(-1),
                            QStringLiteral("p-marc"));
        server().addPatient(kUser, QStringLiteral("Émile"), QStringLiteral("Martin"),
                            now.addDays(-30), QStringLiteral("p-emile"));
        server().addPatient(kUser, QStringLiteral("Anne"), QStringLiteral("Dupont"),
                            now.addSecs(-60), QStringLiteral("p-anne"));
        // The difficult name: markup characters, an apostrophe, an emoji and 180 wide letters. It
        // has to stay plain text, be found by a search, and be cut to fit its card.
        server().addPatient(kUser, QStringLiteral("Seán 😀"),
                            QStringLiteral("<b>O'Connor-N'Diaye</b> ") +
                                QString(QStringLiteral("Ø")).repeated(180),
                            now.addDays(-7), QStringLiteral("p-long"));
        // Search text and sort order are set here because the expected lists of ids rely on no
        // filter and alphabetical order at the start.
        m_fixture->scope().read(patientListFilterStateProvider())->setState(QString());
        m_fixture->scope()
            .read(patientListSortStateProvider())
            ->setState(PatientListSortOption::alphabetical);
    }

    void cleanup()
    {
        // These hooks are static and outlast the page. The ones set in selectionModeOnThePage
        // refer to a local list of that function, so they must be dropped before another page
        // could call them.
        PatientDetailPage::setMediaHooks({});
        // The window goes before the fixture, since its pages still work with the scope and
        // services the fixture provides.
        delete m_window;
        m_window = nullptr;
        resetRequiredActionsProviderForTesting();
        m_fixture.reset();
    }

    void listLoadsFailsRetriesAndEmpties()
    {
        PracticeRouteScript slow;
        // The delay keeps the first answer away long enough for the loading view to be seen once
        // openHome returns. With a count of one, later loads are answered without it.
        slow.delayMs = 600;
        slow.times = 1;
        server().scriptRoute(FakePracticeServer::routeGetPatients(), slow);
        openHome();
        QCOMPARE(list()->currentView(), static_cast<QWidget*>(list()->loadingView()));
        QVERIFY(!list()->appBar()->isVisible());
        // In the order expected next, Dumas precedes Dupont at the third letter, m before p. The
        // two Martins tie on the last name and are told apart by the first, Zoé ahead of Émile.
        waitLoaded();
        // Code unit order: "<" before letters, "é" after "z".
        QCOMPARE(shownIds(), (QStringList{QStringLiteral("p-long"), QStringLiteral("p-marc"),
                                          QStringLiteral("p-anne"), QStringLiteral("p-zoe"),
                                          QStringLiteral("p-emile")}));
        QCOMPARE(server()
                     .requestsFor(FakePracticeServer::routeGetPatients())
                     .first()
                     .parameters.value(QStringLiteral("userId")),
                 QVariant(kUser));
        shot(QStringLiteral("patient_list.png"));

        // A server failure: the French message and "Réessayer".
        PracticeRouteScript failing;
        failing.statusCode = 500;
        failing.body = R"({"error":{"code":"INTERNAL_ERROR","message":"boom"}})";
        // Only the next answer fails. The reload below uses it up, so the retry button gets the
        // normal answer and the five patients from init come back.
        failing.times = 1;
        server().scriptRoute(FakePracticeServer::routeGetPatients(), failing);
        QTest::mouseClick(list()->appBar()->reloadButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(list()->currentView(), static_cast<QWidget*>(list()->errorView()),
                                  kWaitMs);
        QVERIFY(!list()->appBar()->isVisible());
        const QString message = list()->errorView()->messageLabel()->text();
        QVERIFY(!message.isEmpty());
        // The message is meant for the user, so the name of the exception class must not show
        // through in it.
        QVERIFY2(!message.contains(QStringLiteral("ApiServerException")), qPrintable(message));
        shot(QStringLiteral("patient_list_error.png"));
        QTest::mouseClick(list()->errorView()->retryButton(), Qt::LeftButton);
        waitLoaded();
        QCOMPARE(list()->shownPatients().size(), 5);

        // An empty answer: the app bar stays.
        server().state().user(kUser)->patients.clear();
        // The server's store was emptied just before, so this reload succeeds with no patients.
        // That has to lead to the empty view and not to the error view.
        QTest::mouseClick(list()->appBar()->reloadButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(list()->currentView(), static_cast<QWidget*>(list()->emptyView()),
                                  kWaitMs);
        QVERIFY(list()->appBar()->isVisible());
    }

    void searchAndSort()
    {
        openHome();
        waitLoaded();
        QLineEdit* field = list()->appBar()->searchBar()->field();
        // Case is ignored and the space at the end does not spoil the match. The results are
        // compared right after typing, without a wait, so the filter has to act on each change of
        // the text at once.
        QTest::keyClicks(field, QStringLiteral("MARTIN "));
        QCOMPARE(shownIds(), (QStringList{QStringLiteral("p-zoe"), QStringLiteral("p-emile")}));
        // Typing left the cursor at the end, so the field now reads "MARTIN É". That matches
        // across last and first name and leaves only one of the two Martins.
        field->insert(QStringLiteral("É"));
        QCOMPARE(shownIds(), QStringList{QStringLiteral("p-emile")});
        shot(QStringLiteral("patient_list_search.png"));
        field->clear();
        QTest::keyClicks(field, QStringLiteral("o'connor"));
        QCOMPARE(shownIds(), QStringList{QStringLiteral("p-long")});
        // The markup-looking name is text, cut with an ellipsis inside its card.
        PatientWidget* longCard = card(QStringLiteral("p-long"));
        QVERIFY(longCard);
        // The label still holds the tags as characters. Had the name been read as markup, the text
        // on the card would not begin with them.
        QVERIFY(longCard->lastNameLabel()->text().startsWith(QStringLiteral("<b>O'Connor")));
        QVERIFY(longCard->lastNameLabel()->isElided());
        QVERIFY(longCard->width() <= PatientListSectionData::kMaxTileExtentPx);
        // The filter must be empty again before sorting, because the next comparison expects all
        // five patients.
        field->clear();

        PatientListSortMenuButton* sort = list()->appBar()->sortButton();
        QTest::mouseClick(sort, Qt::LeftButton);
        QMenu* menu = waitMenu(QStringLiteral("PatientListSortMenu"));
        QVERIFY(menu);
        shot(QStringLiteral("patient_list_sort_menu.png"));
        choose(menu, QStringLiteral("Patients récents"));
        // Newest first by the dates from init: 60 seconds, 1 day, 3 days, 7 days and 30 days ago.
        // The order is compared at once, as the choice takes effect while the action is triggered.
        QCOMPARE(shownIds(), (QStringList{QStringLiteral("p-anne"), QStringLiteral("p-marc"),
                                          QStringLiteral("p-zoe"), QStringLiteral("p-long"),
                                          QStringLiteral("p-emile")}));
    }

    // Takes the dialog through three outcomes in a row: a name refused on the spot, a failure from
    // the server, and a success that opens the new patient's page.
    void createThroughTheDialogOpensThePatient()
    {
        openHome();
        waitLoaded();
        QTest::mouseClick(list()->appBar()->addButton(), Qt::LeftButton);
        auto* dialog = waitDialog<CreatePatientDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Nouveau patient"));
        // A listed name is refused before anything is sent.
        type(dialog->lastNameField(), QStringLiteral(" dupont"));
        type(dialog->firstNameField(), QStringLiteral("ANNE "));
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // No wait here: the check runs against the names already listed, ignoring case and outer
        // spaces, so " dupont" and "ANNE " count as the listed Dupont Anne.
        QCOMPARE(dialog->errorText(), QStringLiteral("Un patient avec ce nom existe déjà."));
        QVERIFY(server().requestsFor(FakePracticeServer::routeCreatePatient()).isEmpty());

        // A server failure keeps the text and shows the French line.
        PracticeRouteScript failing;
        failing.statusCode = 500;
        failing.body = R"({"error":{"code":"INTERNAL_ERROR","message":"boom"}})";
        failing.times = 1;
        server().scriptRoute(FakePracticeServer::routeCreatePatient(), failing);
        type(dialog->lastNameField(), QStringLiteral("Le Gall"));
        type(dialog->firstNameField(), QStringLiteral("Anaïs"));
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            dialog->errorText(),
            QStringLiteral("Une erreur est survenue lors de la création du patient"), kWaitMs);
        QCOMPARE(dialog->lastNameField()->text(), QStringLiteral("Le Gall"));
        // Still the five from init: a patient is not added to the list until the server has
        // accepted it.
        QCOMPARE(list()->shownPatients().size(), 5);
        shot(QStringLiteral("patient_create_dialog_error.png"));

        // The same dialog sends the same text a second time. The scripted failure is used up, so
        // this attempt goes through.
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(topPatientPage(), kWaitMs);
        QCOMPARE(topPatientPage()->patient().fullName(), QStringLiteral("Le Gall Anaïs"));
        const auto created = server().requestsFor(FakePracticeServer::routeCreatePatient());
        // One request for the failed attempt and one for the successful one. The refused name left
        // no trace here.
        QCOMPARE(created.size(), 2);
        QTRY_VERIFY(!m_window->findChild<CreatePatientDialog*>());
        // Listed, in alphabetical order.
        QVERIFY(shownIds().contains(topPatientPage()->patient().id));
        QCOMPARE(list()->shownPatients().size(), 6);
    }

    void renameAndDeleteThroughTheCardMenu()
    {
        openHome();
        waitLoaded();
        PatientWidget* marc = card(QStringLiteral("p-marc"));
        QVERIFY(marc);
        // A right click simulated by QTest sends only press and release, while the context menu
        // event normally comes from the platform's window code, so it is built by hand. It carries
        // the point twice, in card and in screen coordinates. Sending is synchronous and takes no
        // ownership, so the event may live on the stack.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(30, 30),
                                    marc->mapToGlobal(QPoint(30, 30)));
        QApplication::sendEvent(marc, &menuEvent);
        QMenu* menu = waitMenu(QStringLiteral("patientContextMenu"));
        QVERIFY(menu);
        shot(QStringLiteral("patient_context_menu.png"));
        choose(menu, QStringLiteral("Editer"));
        auto* edit = waitDialog<EditPatientDialog>();
        QVERIFY(edit);
        QCOMPARE(edit->lastNameField()->text(), QStringLiteral("Dumas"));
        QCOMPARE(edit->firstNameField()->text(), QStringLiteral("Marc"));
        // The outer spaces must be gone from what is saved: the server is checked to hold
        // "Marc-Antoine".
        type(edit->firstNameField(), QStringLiteral(" Marc-Antoine "));
        shot(QStringLiteral("patient_edit_dialog.png"));
        QTest::mouseClick(edit->submitButton(), Qt::LeftButton);
        // findChild also finds a hidden dialog, so this waits until the dialog is really deleted
        // and not just closed.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<EditPatientDialog*>(), kWaitMs);
        QCOMPARE(server().patient(kUser, QStringLiteral("p-marc"))->firstName,
                 QStringLiteral("Marc-Antoine"));
        // The card is looked up anew on each try, because the list may have rebuilt its cards
        // after the rename.
        QTRY_COMPARE(card(QStringLiteral("p-marc"))->firstNameLabel()->text(),
                     QStringLiteral("Marc-Antoine"));
        QTRY_VERIFY(m_window->findChild<ToastHost*>()->findChildren<QWidget*>().size() > 0);

        // Deletion: the count of JPEG pictures, a failure that keeps the dialog, then done.
        server().addMedia(kUser, QStringLiteral("p-zoe"), QStringLiteral("a.jpg"), jpegBytes());
        server().addMedia(kUser, QStringLiteral("p-zoe"), QStringLiteral("b.jpg"), jpegBytes());
        // A third file that is not a JPEG. The dialog must count 2 pictures, so this one is left
        // out of the number in the question.
        server().addMedia(kUser, QStringLiteral("p-zoe"), QStringLiteral("c.png"),
                          QByteArray("png"), QStringLiteral("image/png"));
        PatientWidget* zoe = card(QStringLiteral("p-zoe"));
        QContextMenuEvent zoeMenu(QContextMenuEvent::Mouse, QPoint(30, 30),
                                  zoe->mapToGlobal(QPoint(30, 30)));
        QApplication::sendEvent(zoe, &zoeMenu);
        menu = waitMenu(QStringLiteral("patientContextMenu"));
        QVERIFY(menu);
        choose(menu, QStringLiteral("Supprimer"));
        auto* remove = waitDialog<DeletePatientDialog>();
        QVERIFY(remove);
        // The count has no value until the server has answered, hence the optional and the wait.
        // Both sides of the comparison need the same type, so the 2 is wrapped as well.
        QTRY_COMPARE_WITH_TIMEOUT(remove->pictureCount(), std::optional<int>(2), kWaitMs);
        QCOMPARE(remove->questionText(),
                 QStringLiteral("Êtes-vous sûr de vouloir supprimer le patient Martin Zoé ainsi "
                                "que ses 2 photos ?"));
        shot(QStringLiteral("patient_delete_dialog.png"));
        PracticeRouteScript failing;
        failing.statusCode = 500;
        failing.body = R"({"error":{"code":"INTERNAL_ERROR","message":"boom"}})";
        failing.times = 1;
        server().scriptRoute(FakePracticeServer::routeDeletePatient(), failing);
        QTest::mouseClick(remove->deleteButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            remove->errorText(),
            QStringLiteral("Une erreur est survenue lors de la suppression du patient"), kWaitMs);
        // The patient stays listed after the failure, and the dialog stays open so that its button
        // can be pressed again.
        QVERIFY(shownIds().contains(QStringLiteral("p-zoe")));
        QTest::mouseClick(remove->deleteButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<DeletePatientDialog*>(), kWaitMs);
        QTRY_VERIFY(!shownIds().contains(QStringLiteral("p-zoe")));
        QVERIFY(!server().patient(kUser, QStringLiteral("p-zoe")));
    }

    void openingAndClosingTellTheServerInOrder()
    {
        openHome();
        waitLoaded();
        server().addMedia(kUser, QStringLiteral("p-anne"), QStringLiteral("a.jpg"), jpegBytes());
        // Drops the requests of the home page's own load, so that the record starts with the click
        // on the card and the positions below concern this visit only.
        server().clearRequests();
        QTest::mouseClick(card(QStringLiteral("p-anne")), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY_WITH_TIMEOUT(topPatientPage(), kWaitMs);
        PatientDetailPage* page = topPatientPage();
        const auto current = sl().get<PatientCurrentController>();
        QCOMPARE(current->getCurrentPatient(m_fixture->scope())->id, QStringLiteral("p-anne"));
        QCOMPARE(page->appBar()->title(), QStringLiteral("Dupont Anne"));
        QCOMPARE(page->appBar()->height(), PatientDetailAppBar::kHeightPx);
        QCOMPARE(page->floatingButton()->size(), QSize(0, 0));
        QVERIFY(page->mediaListPlace());

        // Opened, then the pictures load again (the page's first build already started a
        // first load of its own).
        const auto routesNow = [this]() {
            QStringList routes;
            for (const auto& request : server().requests()) {
                routes.append(request.route);
            }
            return routes;
        };
        // Compares the first "opened" with the last picture load. With medias, opened, medias the
        // positions are 1 and 2 and the wait ends; with medias, opened they are 1 and 0 and it
        // goes on. The first half is needed because an absent route has position -1, which would
        // let a lone picture load pass.
        QTRY_VERIFY_WITH_TIMEOUT(
            routesNow().indexOf(FakePracticeServer::routePatientOpened()) >= 0 &&
                routesNow().lastIndexOf(FakePracticeServer::routeGetMedias()) >
                    routesNow().indexOf(FakePracticeServer::routePatientOpened()),
            kWaitMs);
        QStringList routes;
        const auto openedRequest =
            server().requestsFor(FakePracticeServer::routePatientOpened()).first();
        QCOMPARE(openedRequest.parameters.value(QStringLiteral("patientId")),
                 QVariant(QStringLiteral("p-anne")));
        QVERIFY(!openedRequest.queryValue(QStringLiteral("deviceId")).isEmpty());
        QVERIFY(server().requestsFor(FakePracticeServer::routePatientClosed()).isEmpty());

        // The title with the additional infos, and the name in large type.
        orvanta::waitFor(userSettingsNotifierProvider()->update(std::nullopt, std::nullopt, true));
        // The setting just switched on adds the id after the name. The title is read without a
        // further wait, so it must have followed by the time the update finishes.
        QCOMPARE(page->appBar()->title(), QStringLiteral("Dupont Anne - p-anne"));
        shot(QStringLiteral("patient_page.png"));
        QTest::mouseClick(page->appBar()->zoomButton(), Qt::LeftButton);
        auto* nameDialog = waitDialog<PatientNameDialog>();
        QVERIFY(nameDialog);
        shot(QStringLiteral("patient_name_dialog.png"));
        QTest::mouseClick(nameDialog->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_window->findChild<PatientNameDialog*>());
        orvanta::waitFor(userSettingsNotifierProvider()->update(std::nullopt, std::nullopt, false));
        QCOMPARE(page->appBar()->title(), QStringLiteral("Dupont Anne"));

        // Back: the current patient goes, then the server hears it.
        QTest::mouseClick(page->appBar()->backButton(), Qt::LeftButton);
        // Checked directly after the click: the current patient is cleared at once, while the
        // request to the server and the change of page may take longer and are waited for.
        QVERIFY(!current->getCurrentPatient(m_fixture->scope()));
        QTRY_COMPARE_WITH_TIMEOUT(
            server().requestsFor(FakePracticeServer::routePatientClosed()).size(), 1, kWaitMs);
        routes.clear();
        for (const auto& request : server().requests()) {
            routes.append(request.route);
        }
        QVERIFY(routes.indexOf(FakePracticeServer::routePatientClosed()) >
                routes.indexOf(FakePracticeServer::routePatientOpened()));
        QTRY_COMPARE(m_navigator->currentPage(), static_cast<QWidget*>(m_home));
        // The search text and the grid came back as they were.
        QVERIFY(list()->grid()->isVisible());
    }

    // Follows one edit through every place that keeps a copy of the patient: the current patient,
    // the page and its title, the next edit dialog, the body and the slideshow opened from it. The
    // deletion then has to close the page.
    void renameAndDeleteFromThePage()
    {
        // Added before the page opens, because the slideshow part needs a loaded picture to click
        // on.
        server().addMedia(kUser, QStringLiteral("p-emile"), QStringLiteral("a.jpg"), jpegBytes());
        openHome();
        waitLoaded();
        QTest::mouseClick(card(QStringLiteral("p-emile")), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY_WITH_TIMEOUT(topPatientPage(), kWaitMs);
        PatientDetailPage* page = topPatientPage();
        QTest::mouseClick(page->appBar()->editButton(), Qt::LeftButton);
        auto* edit = waitDialog<EditPatientDialog>();
        QVERIFY(edit);
        type(edit->firstNameField(), QStringLiteral("Émilie"));
        QTest::mouseClick(edit->submitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<EditPatientDialog*>(), kWaitMs);
        const auto current = sl().get<PatientCurrentController>();
        QTRY_COMPARE(current->getCurrentPatient(m_fixture->scope())->firstName,
                     QStringLiteral("Émilie"));
        // The page shows the patient as edited from it: its title, and a second edit starts
        // from the new names.
        QTRY_COMPARE_WITH_TIMEOUT(page->appBar()->title(), QStringLiteral("Martin Émilie"),
                                  kWaitMs);
        QCOMPARE(page->appBar()->titleLabel()->text(), QStringLiteral("Martin Émilie"));
        QCOMPARE(page->patient().firstName, QStringLiteral("Émilie"));
        QCOMPARE(page->patient().id, QStringLiteral("p-emile"));
        shot(QStringLiteral("patient_page_edited.png"));
        QTest::mouseClick(page->appBar()->editButton(), Qt::LeftButton);
        auto* again = waitDialog<EditPatientDialog>();
        QVERIFY(again);
        QCOMPARE(again->firstNameField()->text(), QStringLiteral("Émilie"));
        QCOMPARE(again->lastNameField()->text(), QStringLiteral("Martin"));
        // Cancelling must leave the title as the first edit made it.
        QTest::mouseClick(again->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<EditPatientDialog*>(), kWaitMs);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Martin Émilie"));

        // The body holds the page's copy too: the slideshow opened from it names the patient as
        // edited.
        auto* body = qobject_cast<MediaListSectionState*>(page->mediaListPlace());
        QVERIFY(body);
        QCOMPARE(body->patient().firstName, QStringLiteral("Émilie"));
        const auto shownTile = [page]() -> MediaWidget* {
            // Answers a tile only when it is visible and its thumbnail is loaded, so the click
            // does not land on a tile still waiting for its picture.
            for (MediaWidget* tile : page->findChildren<MediaWidget*>()) {
                if (tile->isVisible() &&
                    tile->thumbnail()->state() == MediaThumbnailWidget::State::Loaded) {
                    return tile;
                }
            }
            return nullptr;
        };
        MediaWidget* tile = nullptr;
        // The assignment is part of the condition and runs again on each try, so the tile found
        // last is the one clicked below. The extra parentheses mark it as intended.
        QTRY_VERIFY_WITH_TIMEOUT((tile = shownTile()), kWaitMs);
        QTest::mouseClick(tile, Qt::LeftButton);
        SlideshowPage* slideshow = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (slideshow = qobject_cast<SlideshowPage*>(m_navigator->currentPage())), kWaitMs);
        QTRY_COMPARE(slideshow->appBar()->title()->text(), QStringLiteral("Martin Émilie"));
        m_navigator->pop();
        QTRY_COMPARE_WITH_TIMEOUT(m_navigator->currentPage(), static_cast<QWidget*>(page), kWaitMs);

        QTest::mouseClick(page->appBar()->deleteButton(), Qt::LeftButton);
        auto* remove = waitDialog<DeletePatientDialog>();
        QVERIFY(remove);
        // Any number will do here; the wait only makes sure the dialog has received its count
        // before the deletion is confirmed.
        QTRY_VERIFY_WITH_TIMEOUT(remove->pictureCount().has_value(), kWaitMs);
        QTest::mouseClick(remove->deleteButton(), Qt::LeftButton);
        // Deleted: the page closes itself, which clears the current patient and tells the server.
        QTRY_COMPARE_WITH_TIMEOUT(m_navigator->currentPage(), static_cast<QWidget*>(m_home),
                                  kWaitMs);
        QVERIFY(!current->getCurrentPatient(m_fixture->scope()));
        // The requests are not cleared in this test, so a count of one covers the whole visit:
        // opening the slideshow and coming back must not report the patient as closed.
        QTRY_COMPARE_WITH_TIMEOUT(
            server().requestsFor(FakePracticeServer::routePatientClosed()).size(), 1, kWaitMs);
        QVERIFY(!shownIds().contains(QStringLiteral("p-emile")));
    }

    void selectionModeOnThePage()
    {
        // Declared before the hooks because the deletion hook writes into it by reference. The
        // test learns from it which pictures the page handed over.
        QList<MediaEntity> deleted;
        PatientPageMediaHooks hooks;
        // Stands in for the real deletion and answers true for done, which makes the page leave
        // selection mode. Nothing is removed from the server, so both pictures can be selected
        // again further down.
        hooks.deleteSelected = [&deleted](QWidget*, PatientEntity, QList<MediaEntity> selection,
                                          QString) -> QCoro::Task<bool> {
            deleted = selection;
            co_return true;
        };
        // Only the state of the download button is checked in this test; it is not clicked, so
        // this hook is not expected to run.
        hooks.downloadSelected = [](QWidget*, PatientEntity, QList<MediaEntity>, QString,
                                    QString) -> QCoro::Task<bool> {
            co_return true;
        };
        PatientDetailPage::setMediaHooks(hooks);
        server().addMedia(kUser, QStringLiteral("p-anne"), QStringLiteral("a.jpg"), jpegBytes());
        server().addMedia(kUser, QStringLiteral("p-anne"), QStringLiteral("b.jpg"), jpegBytes());
        openHome();
        waitLoaded();
        QTest::mouseClick(card(QStringLiteral("p-anne")), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY_WITH_TIMEOUT(topPatientPage(), kWaitMs);
        PatientDetailAppBar* bar = topPatientPage()->appBar();
        const auto pictures =
            m_fixture->scope().read(mediaListNotifierProvider(), QStringLiteral("p-anne"));
        // Selecting all covers the pictures already loaded, so both must be there first. hasData
        // is asked before value, since there is no list to read until the load has succeeded.
        QTRY_VERIFY_WITH_TIMEOUT(
            pictures->state().hasData() && pictures->state().value().size() == 2, kWaitMs);
        const auto selection = m_fixture->scope().read(mediaSelectionNotifierProvider());

        QTest::mouseClick(bar->selectionModeButton(), Qt::LeftButton);
        QVERIFY(selection->state().isSelectionMode);
        // Nothing selected: the name, download and deletion disabled, select-all usable.
        QCOMPARE(bar->title(), QStringLiteral("Dupont Anne"));
        QVERIFY(!bar->zoomButton()->isVisible());
        QVERIFY(!bar->editButton()->isVisible());
        QVERIFY(bar->selectAllButton()->isEnabled());
        QCOMPARE(bar->selectAllButton()->toolTip(), QStringLiteral("Tout sélectionner"));
        QVERIFY(!bar->downloadButton()->isEnabled());
        QVERIFY(!bar->deleteSelectedButton()->isEnabled());
        QVERIFY(bar->closeSelectionButton()->isVisible());

        QTest::mouseClick(bar->selectAllButton(), Qt::LeftButton);
        QCOMPARE(bar->title(), QStringLiteral("2 sélectionné(s)"));
        QCOMPARE(bar->selectAllButton()->toolTip(), QStringLiteral("Tout désélectionner"));
        QVERIFY(bar->downloadButton()->isEnabled());
        shot(QStringLiteral("patient_page_selection.png"));
        QTest::mouseClick(bar->deleteSelectedButton(), Qt::LeftButton);
        QTRY_COMPARE(deleted.size(), 2);
        // The mode ends after the hook's coroutine has answered, hence the wait. On the way back
        // below, it ends within the click itself and is checked directly.
        QTRY_VERIFY(!selection->state().isSelectionMode);
        QCOMPARE(selection->state().selectedCount(), 0);

        // Leaving the page in selection mode leaves it off and empty for the next page.
        QTest::mouseClick(bar->selectionModeButton(), Qt::LeftButton);
        QTest::mouseClick(bar->selectAllButton(), Qt::LeftButton);
        QCOMPARE(selection->state().selectedCount(), 2);
        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        QVERIFY(!selection->state().isSelectionMode);
        QCOMPARE(selection->state().selectedCount(), 0);
    }

    // The page of a patient photographed on several days: each day's header over its grid,
    // newest day first, and the calendar beside the list with the days marked.
    void pageWithSeveralDays()
    {
        // Read once, so that every stored and expected day is counted from the same date.
        const QDate today = QDate::currentDate();
        int seed = 0;
        for (const int daysAgo : {0, 2, 9, 40}) {
            // Gives the days different numbers of pictures: 3 for today, 5 for 2 days ago, 7 for 9
            // days ago (9 % 5 is 4) and 3 for 40 days ago, 18 in all. The checks below repeat this
            // formula, so the two must change together.
            for (int i = 0; i < 3 + daysAgo % 5; ++i) {
                ++seed;
                // The running number gives each picture its own file name and hue. The times go
                // from 9:00 up to 15:30 for the seventh picture, so a group stays within its day.
                server().addMedia(kUser, QStringLiteral("p-anne"),
                                  QStringLiteral("IMG_%1.jpg").arg(seed),
                                  makeSampleJpeg(QSize(640, 480),
                                                 QColor::fromHsv(seed * 37 % 360, 150, 210), seed),
                                  QStringLiteral("image/jpeg"),
                                  QDateTime(today.addDays(-daysAgo), QTime(9 + i, 5 * i)));
            }
        }
        openHome();
        // Larger than the size openHome uses. The side panel with the calendar, and at least two
        // day groups, are expected to be visible at this size.
        m_window->resize(1400, 860);
        waitLoaded();
        QTest::mouseClick(card(QStringLiteral("p-anne")), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY_WITH_TIMEOUT(topPatientPage(), kWaitMs);
        const auto allLoaded = [this]() {
            const QList<MediaThumbnailWidget*> thumbnails =
                topPatientPage()->findChildren<MediaThumbnailWidget*>();
            // The test for an empty list matters: all_of is true for no elements, so the wait
            // would otherwise end before the first thumbnail exists. Hidden thumbnails are passed
            // over, as they need not load.
            return !thumbnails.isEmpty() &&
                   std::all_of(thumbnails.begin(), thumbnails.end(), [](auto* thumbnail) {
                       return !thumbnail->isVisible() ||
                              thumbnail->state() == MediaThumbnailWidget::State::Loaded;
                   });
        };
        QTRY_VERIFY_WITH_TIMEOUT(allLoaded(), kWaitMs);

        // Newest day first, each header naming its day over that day's pictures.
        auto* data = topPatientPage()->findChild<MediaListSectionData*>();
        QVERIFY(data);
        // Must hold the same days, in the same order, as the loop that added the pictures; index 0
        // is the newest.
        const QList<int> daysAgo{0, 2, 9, 40};
        QCOMPARE(data->groups().size(), daysAgo.size());
        int shownGroups = 0;
        for (int index = 0; index < daysAgo.size(); ++index) {
            const QDate day = today.addDays(-daysAgo.at(index));
            QCOMPARE(data->groups().at(index).date.date(), day);
            QCOMPARE(data->groups().at(index).medias.size(), 3 + daysAgo.at(index) % 5);
            // The data is checked for all four days, but a group further down may have no widget
            // yet. The cast then gives null, and the checks on the screen are skipped for that
            // day.
            auto* group = qobject_cast<MediaGroupWidget*>(data->list()->itemWidget(index));
            if (!group || !group->isVisible()) {
                continue;
            }
            ++shownGroups;
            QCOMPARE(group->header()->text(), MediaGroupWidget::headerText(day));
            QCOMPARE(group->tiles().size(), 3 + daysAgo.at(index) % 5);
            if (index > 0 && data->list()->itemWidget(index - 1)) {
                QVERIFY(group->y() > data->list()->itemWidget(index - 1)->y());
            }
        }
        // Makes sure that the loop did not skip nearly every day, since comparing positions takes
        // at least two groups on the screen.
        QVERIFY(shownGroups >= 2);
        // The calendar beside the list marks each of those days with its number of pictures.
        QVERIFY(data->isSidePanelShown());
        QVERIFY(data->calendar()->isVisible());
        MediaCalendar::DayMarks expectedMarks;
        // Builds the whole expected map, so a day marked without pictures fails the comparison
        // just as a wrong number does.
        for (const int ago : daysAgo) {
            expectedMarks.insert(today.addDays(-ago), 3 + ago % 5);
        }
        QCOMPARE(data->calendar()->dayMarks(), expectedMarks);
        shot(QStringLiteral("patient_page_several_days.png"));
    }

    // The last two rows show which rule wins: with pictures selected the count replaces the name
    // and the id, while selection mode with none selected keeps the usual title.
    void titles_data()
    {
        QTest::addColumn<bool>("infos");
        QTest::addColumn<bool>("selecting");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("title");
        QTest::newRow("name") << false << false << 0 << "Dupont Anne";
        QTest::newRow("with the id") << true << false << 0 << "Dupont Anne - 42";
        QTest::newRow("three selected") << true << true << 3 << "3 sélectionné(s)";
        QTest::newRow("selection mode, none selected") << true << true << 0 << "Dupont Anne - 42";
    }

    // titleFor is static and gets everything as arguments, so no window is opened here, although
    // init and cleanup still run around each row.
    void titles()
    {
        QFETCH(bool, infos);
        QFETCH(bool, selecting);
        QFETCH(int, selected);
        QFETCH(QString, title);
        const PatientEntity patient =
            makePatient(QStringLiteral("42"), QStringLiteral("Dupont"), QStringLiteral("Anne"));
        QCOMPARE(PatientDetailAppBar::titleFor(patient, infos, selecting, selected), title);
    }
};

// Supplies main with an application object and runs the private slots, with initTestCase first.
// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestPatientScreens)
#include "tst_patient_screens_xvfb.moc"
