// The developer test pages in a real window under a private X server, against the fake
// practice server and the fake camera gateway: opened from the account menu, each button's
// answer is read off its sheet, and every page is photographed.
#include "tests/developer_pages/test_pages_test_support.h"

#include "platform/async/wait_for.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/toast_host.h"
#include "src/app/page_factories.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/developer_pages/image_processing/page_test_image_processing.h"
#include "src/developer_pages/page_test_gateway.h"
#include "src/developer_pages/page_test_log.h"
#include "src/developer_pages/page_test_media.h"
#include "src/developer_pages/page_test_patient.h"
#include "src/developer_pages/test_data_generation_dialog.h"
#include "src/developer_pages/test_formatters.h"
#include "src/developer_pages/test_page.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/connectivity/presentation/state/heartbeat_slots.h"
#include "src/features/home/presentation/widgets/account_menu.h"
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"
#include "src/features/patient/application/patient_current_controller.h"
#include "src/features/patient/presentation/dialogs/create_patient_dialog.h"
#include "src/features/patient/presentation/dialogs/delete_patient_dialog.h"
#include "src/features/patient/presentation/widgets/patient_list_section_data.h"
#include "src/features/patient/presentation/widgets/patient_list_section_empty.h"
#include "src/features/patient/presentation/widgets/patient_list_section_error.h"
#include "src/features/patient/presentation/widgets/patient_list_section_loading.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state_layout.h"
#include "src/features/user_settings/presentation/state/user_settings_notifier.h"
#include "testing/gateway/fake_gateway.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/practice_server/fake_practice_server.h"
#include "testing/screenshots.h"
#include "testing/test_config.h"
#include "testing/tls/test_certificates.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
// This one id is registered on the practice server, set as the current user, and passed with each
// patient and picture the tests add, so pages and test data refer to the same account.
const QString kUser = QStringLiteral("dr.martin@example.com");
// Upper limit for a wait, not a pause: the polling helpers return as soon as their condition
// holds, so the full ten seconds are spent only when a test is about to fail.
constexpr int kWaitMs = 10000;

// Encodes a picture of one flat colour in memory, so the media test needs no image files on disk.
// The size and colour of each call differ, which keeps the pictures apart in the screenshots.
QByteArray jpegBytes(int widthPx, int heightPx, const QColor& color)
{
    QImage image(widthPx, heightPx, QImage::Format_RGB32);
    // A QImage built from a size alone has undefined pixels, so the fill is what makes the picture
    // predictable.
    image.fill(color);
    QByteArray bytes;
    // The buffer writes into the array above without owning it; the array is declared first and so
    // outlives the buffer.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}
} // namespace

// The fakes, the log recorder and the application's services are set up once and live for the
// whole run, while the window and its navigator are rebuilt for each test. What a test leaves on
// the practice server, in the gateway or in the service locator is therefore still there for the
// next one, and Qt Test runs the slots in the order they are declared. A new test should reset the
// state it depends on or be placed with that order in mind.
class TestTestPagesXvfb : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void testsEntryOpensTheTestMenu();
    void currentPatientIsSetReadAndReset();
    // Must stay ahead of the tests that leave patients on the server: its first step expects "No
    // patients found", and nothing in init() empties the practice server.
    void getPatientsListsTheServersPatients();
    void createAndDeletePatientGoThroughTheirDialogs();
    void patientListStatesShowTheFourStates();
    // Leaves a patient and two pictures on the server for the rest of the run, and its own first
    // step expects that patient to be absent, so it cannot come after a test that adds the same
    // id.
    void getMediasListsThePicturesOfTheTestPatient();
    void logPageShows();
    void gatewayInformationAndCameraFiles();
    void gatewayHeartbeatSlot();
    void gatewayLogFilesAndDownloads();
    void gatewayPromptCancelledCallsNothing();
    void gatewaySyncPassAndUnreachableGateway();
    void testDataAndImageProcessingEntriesOpenTheirTools();

private:
    template <typename Page> Page* openFromMenu(const QString& entry);
    TestBottomSheet* press(QWidget* column, const QString& label, int index = 0);
    TestBottomSheet* waitSheet(int count);
    // Saves a picture of the whole window under the given name. The QVERIFY inside returns from
    // this helper only, so a failed save marks the test as failed but the caller's remaining lines
    // still run.
    void shoot(const QString& name)
    {
        QApplication::processEvents();
        QTest::qWait(300); // let picture fades settle for the screenshot only
        QVERIFY(saveScreenshot(m_window.get(), name + QStringLiteral(".png")));
    }

    // Becomes the process's current directory in initTestCase. It is declared first and so
    // destroyed last, after the fakes and the window.
    QTemporaryDir m_workingDir;
    std::unique_ptr<FakeGateway> m_gateway;
    std::unique_ptr<FakePracticeServer> m_server;
    // Shared with the service locator: the application writes through ILogRepository while the
    // tests read the recorded messages here.
    std::shared_ptr<RecordingLogRepository> m_log;
    // Owns the navigator, the pages and the toast host through Qt parenting. The two raw pointers
    // below point into this tree and are valid only while the window exists.
    std::unique_ptr<QWidget> m_window;
    Navigator* m_navigator = nullptr;
    // The test menu page that openFromMenu last reached; a test compares it with the current page
    // to see that Back has returned there.
    TestPage* m_testPage = nullptr;
};

// Order matters here: the certificate, the current directory and the gateway address are prepared
// before orvanta::init(), and the log recorder and the server settings go into the service locator
// after it.
void TestTestPagesXvfb::initTestCase()
{
    AppThemeData::apply(qApp);
    QVERIFY(m_workingDir.isValid());
    // Copied before the current directory changes, so a relative source path would still resolve.
    // The target name is the one the file has inside the new working directory.
    QVERIFY(QFile::copy(testTlsCertificatePath(TestTlsIdentity::PinnedGateway),
                        m_workingDir.filePath(QStringLiteral("gateway_certificate.pem"))));
    // From here on, relative paths resolve inside the temporary directory, which keeps files the
    // run writes that way out of the source and build trees.
    QVERIFY(QDir::setCurrent(m_workingDir.path()));
    writeConfigSection(QStringLiteral("gateway"),
                       QJsonObject{{QStringLiteral("address"), QStringLiteral("127.0.0.1")}});
    // Blocks until the asynchronous start-up has finished, because the next lines already use the
    // service locator.
    orvanta::waitFor(orvanta::init());
    m_log = std::make_shared<RecordingLogRepository>();
    sl().registerSingleton<ILogRepository>(m_log);
    m_gateway = std::make_unique<FakeGateway>();
    QVERIFY(m_gateway->listen());
    m_server = std::make_unique<FakePracticeServer>();
    // The application is given only an IP address further down, so the server has to listen on its
    // default port. A second run on the same machine at the same time would find the port taken
    // and stop here.
    QVERIFY(m_server->listen(QHostAddress::LocalHost, FakePracticeServer::kDefaultPort));
    m_server->state().ensureUser(kUser);
    sl().get<ApiServerConfig>()->setServerIp(QStringLiteral("127.0.0.1"));
    sl().get<CurrentUserService>()->setUserId(kUser);
    // Has to run before init() builds the first AccountMenu, since openFromMenu looks for a
    // "Tests" entry in that menu.
    installTestPage();
    orvanta::waitFor(userSettingsNotifierProvider()->update(std::nullopt, true));
}

void TestTestPagesXvfb::cleanupTestCase()
{
    // The factory is held statically by AccountMenu rather than by a window, so destroying the
    // windows does not remove it; an empty factory takes its place.
    AccountMenu::setTestsPageFactory({});
}

// Runs before each test and builds a fresh window: a navigator that fills it, a toast host, and a
// home page carrying the account menu. No page or sheet of an earlier test can therefore still be
// open.
void TestTestPagesXvfb::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(1000, 760);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new Navigator(m_window.get());
    layout->addWidget(m_navigator);
    new ToastHost(m_window.get());
    // The bottom page of the navigation stack. With it at depth 1, the test menu sits at 2 and a
    // page opened from that menu at 3, which is the depth testsEntryOpensTheTestMenu checks.
    auto* home = new QWidget(m_navigator);
    auto* homeLayout = new QVBoxLayout(home);
    homeLayout->addWidget(new AccountMenu(home), 0, Qt::AlignRight | Qt::AlignTop);
    homeLayout->addStretch(1);
    (void)m_navigator->push(home);
    m_window->show();
    // Clicks and screenshots need a window that is really on screen, so the test does not start
    // before the X server has exposed it.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Cleared last, so messages logged while the window was being built do not count; logPageShows
    // compares the complete list of messages.
    m_log->clear();
    // Only the gateway's scripted answers are dropped here. A test that scripts a practice server
    // route has to clear it itself.
    m_gateway->clearScripts();
}

void TestTestPagesXvfb::cleanup()
{
    // Deletes the navigator and each page below it, after which the two raw pointers would dangle;
    // they are reset for that reason.
    m_window.reset();
    m_navigator = nullptr;
    m_testPage = nullptr;
}

// Walks the way a user would: account menu, "Tests", then the button named by the entry, waiting
// each time for the navigator to show the expected page type. An empty entry stops at the test
// menu, so Page must then be TestPage or the cast yields null. It also returns null when the menu,
// its "Tests" action or the expected page does not turn up, which callers check with QVERIFY.
template <typename Page> Page* TestTestPagesXvfb::openFromMenu(const QString& entry)
{
    auto* menuButton = m_window->findChild<AccountMenu*>();
    if (!menuButton) {
        return nullptr;
    }
    menuButton->openMenu();
    QMenu* menu = menuButton->menu();
    QAction* tests = nullptr;
    // A missing menu is treated as an empty list of actions, so the function ends in the null
    // return below instead of dereferencing it.
    for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
        if (action->text() == QStringLiteral("Tests")) {
            tests = action;
        }
    }
    if (!tests) {
        return nullptr;
    }
    tests->trigger();
    // Triggering an action from code does not close the popup it belongs to, so the menu is closed
    // by hand before the page underneath is clicked.
    menu->close();
    if (!QTest::qWaitFor([this]() { return qobject_cast<TestPage*>(m_navigator->currentPage()); },
                         kWaitMs)) {
        return nullptr;
    }
    m_testPage = qobject_cast<TestPage*>(m_navigator->currentPage());
    if (entry.isEmpty()) {
        return qobject_cast<Page*>(m_testPage);
    }
    QTest::mouseClick(m_testPage->column()->button(entry), Qt::LeftButton);
    if (!QTest::qWaitFor([this]() { return qobject_cast<Page*>(m_navigator->currentPage()); },
                         kWaitMs)) {
        return nullptr;
    }
    return qobject_cast<Page*>(m_navigator->currentPage());
}

// Waits until at least the given number of sheets is open and returns the last, which is the one
// on top. Sheets already open count too, so a caller passes one more than are open now, or closes
// them all first and passes 1. Returns null when the time runs out.
TestBottomSheet* TestTestPagesXvfb::waitSheet(int count)
{
    if (!QTest::qWaitFor([&]() { return openSheets(m_window.get()).size() >= count; }, kWaitMs)) {
        return nullptr;
    }
    return openSheets(m_window.get()).last();
}

// Clicks a button that answers with a sheet and returns that new sheet. The index picks among
// buttons sharing a label, as on the gateway page, where 0 and 1 are two buttons with the same
// text. Null means a wrong column type, no such button, or no new sheet in time. It does not suit
// buttons that ask for input first; those tests click directly and then call waitSheet.
TestBottomSheet* TestTestPagesXvfb::press(QWidget* column, const QString& label, int index)
{
    // Counted before the click, because the sheet may already be open when the click returns. With
    // one sheet still showing, the wait is for two, so the old sheet is never taken for the
    // answer.
    const int before = static_cast<int>(openSheets(m_window.get()).size());
    auto* pageColumn = qobject_cast<TestPageColumn*>(column);
    // QList::value returns a null pointer for an index out of range, so an unknown label or too
    // high an index ends in the check below.
    QPushButton* button = pageColumn ? pageColumn->buttons(label).value(index) : nullptr;
    if (!button) {
        return nullptr;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return waitSheet(before + 1);
}

void TestTestPagesXvfb::testsEntryOpensTheTestMenu()
{
    auto* page = openFromMenu<TestPage>(QString());
    QVERIFY(page);
    QCOMPARE(page->title(), QStringLiteral("Tests"));
    shoot(QStringLiteral("test_page"));
    QTest::mouseClick(page->column()->button(TestPage::kLogTests), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<PageTestLog*>(m_navigator->currentPage()));
    QCOMPARE(m_navigator->depth(), 3);
    QTest::mouseClick(static_cast<TitledPage*>(m_navigator->currentPage())->backButton(),
                      Qt::LeftButton);
    // Compares addresses: Back must reveal the same test menu object, not a newly built one.
    QTRY_COMPARE(m_navigator->currentPage(), static_cast<QWidget*>(page));
}

void TestTestPagesXvfb::currentPatientIsSetReadAndReset()
{
    auto* page = openFromMenu<PageTestPatient>(TestPage::kPatientTests);
    QVERIFY(page);
    QCOMPARE(page->title(), QStringLiteral("Patient tests"));
    shoot(QStringLiteral("page_test_patient"));
    // The current patient is kept at application scope and survives the window, so the test starts
    // by clearing it instead of assuming it is unset.
    TestBottomSheet* sheet = press(page->column(), QStringLiteral("Reset Current Patient"));
    QVERIFY(sheet);
    QCOMPARE(sheetTexts(sheet), QStringList{QStringLiteral("Done")});
    // The "Done" sheet is still open here; press counts it and waits for a second one.
    sheet = press(page->column(), QStringLiteral("Get Current Patient"));
    QCOMPARE(sheetTexts(sheet), QStringList{QStringLiteral("No current patient")});
    closeSheets(m_window.get());

    sheet = press(page->column(), QStringLiteral("Set Current Patient"));
    QCOMPARE(sheetTexts(sheet), QStringList{QStringLiteral("Done")});
    // Reads the controller directly, so the check covers the application state and not just the
    // text the page displays.
    QCOMPARE(sl().get<PatientCurrentController>()->getCurrentPatient(AppScope::instance())->id,
             QStringLiteral("patient_test"));
    sheet = press(page->column(), QStringLiteral("Get Current Patient"));
    const QList<TestListRow*> rows = sheetRows(sheet);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->texts().title, QStringLiteral("Test Patient"));
    QCOMPARE(rows.first()->texts().subtitle, QStringLiteral("patient_test"));
    // Two results one after the other: two sheets, the later on top.
    QCOMPARE(openSheets(m_window.get()).size(), 2);
    shoot(QStringLiteral("page_test_patient_current"));
    closeSheets(m_window.get());
    sheet = press(page->column(), QStringLiteral("Reset Current Patient"));
    // press has already waited for the answer's sheet, so the reset is complete when the
    // controller is read. It also leaves no current patient for later tests.
    QVERIFY(!sl().get<PatientCurrentController>()->getCurrentPatient(AppScope::instance()));
}

void TestTestPagesXvfb::getPatientsListsTheServersPatients()
{
    auto* page = openFromMenu<PageTestPatient>(TestPage::kPatientTests);
    QVERIFY(page);
    TestBottomSheet* sheet = press(page->column(), QStringLiteral("Get Patients"));
    QVERIFY(sheet);
    QCOMPARE(sheetTexts(sheet), QStringList{QStringLiteral("No patients found")});
    closeSheets(m_window.get());

    const QDateTime date(QDate(2024, 3, 5), QTime(10, 15), Qt::UTC);
    // Zoé is added first but expected second below, so a list that merely kept the order of
    // insertion would fail.
    m_server->addPatient(kUser, QStringLiteral("Zoé"), QStringLiteral("Martin"), date,
                         QStringLiteral("p-2"));
    m_server->addPatient(kUser, QStringLiteral("Alice"), QStringLiteral("Bernard"), date,
                         QStringLiteral("p-1"));
    sheet = press(page->column(), QStringLiteral("Get Patients"));
    const QList<TestListRow*> rows = sheetRows(sheet);
    QCOMPARE(rows.size(), 2);
    // The title puts the last name first, the subtitle is the id, the third text stays empty, and
    // the date appears as day/month/year with the hour and minute given above.
    QCOMPARE(rows.at(0)->texts(), (TestListRowTexts{QStringLiteral("Bernard Alice"),
                                                    QStringLiteral("p-1"),
                                                    {},
                                                    QStringLiteral("05/03/2024 – 10:15")}));
    QCOMPARE(rows.at(1)->texts().title, QStringLiteral("Martin Zoé"));
    shoot(QStringLiteral("page_test_patient_get_patients"));
    closeSheets(m_window.get());

    // A server failure shows the error sheet with the screens' French text.
    PracticeRouteScript failure;
    failure.statusCode = 500;
    failure.body = R"({"error":{"code":"INTERNAL","message":"boom"}})";
    m_server->scriptRoute(FakePracticeServer::routeGetPatients(), failure);
    sheet = press(page->column(), QStringLiteral("Get Patients"));
    QVERIFY(sheet);
    // The error sheet is recognised by the theme's error colour in its style. The wording is only
    // required to be non-empty, so the message can change without breaking the test.
    QVERIFY(sheet->panel()->styleSheet().contains(AppThemeData::error().name()));
    QVERIFY(!sheetTexts(sheet).first().isEmpty());
    shoot(QStringLiteral("page_test_patient_error"));
    closeSheets(m_window.get());
    // Without this the scripted failure could still answer in later tests, as init() clears the
    // gateway's scripts only.
    m_server->clearScripts();

    // A failure that comes after its page was closed is not shown.
    failure.delayMs = 300;
    m_server->scriptRoute(FakePracticeServer::routeGetPatients(), failure);
    // Ensures that a message logged for the earlier failure cannot satisfy the wait below.
    m_log->clear();
    QTest::mouseClick(page->column()->button(QStringLiteral("Get Patients")), Qt::LeftButton);
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    QTRY_COMPARE(m_navigator->currentPage(), static_cast<QWidget*>(m_testPage));
    // The log entry is the sign that the late failure has been handled. Without this wait, the
    // check for no open sheets would pass simply because the answer had not come yet.
    QTRY_VERIFY_WITH_TIMEOUT(m_log->messages()
                                 .join(QLatin1Char('\n'))
                                 .contains(QStringLiteral("Error loading patients")),
                             kWaitMs);
    QApplication::processEvents();
    QVERIFY(openSheets(m_window.get()).isEmpty());
    m_server->clearScripts();
}

void TestTestPagesXvfb::createAndDeletePatientGoThroughTheirDialogs()
{
    auto* page = openFromMenu<PageTestPatient>(TestPage::kPatientTests);
    QVERIFY(page);
    QTest::mouseClick(page->column()->button(QStringLiteral("Create Patient")), Qt::LeftButton);
    CreatePatientDialog* create = nullptr;
    // The lookup is repeated on each poll, so the pointer is set as soon as the dialog exists, and
    // the wait goes on until it is also visible.
    QTRY_VERIFY((create = m_window->findChild<CreatePatientDialog*>()) && create->isVisible());
    QTest::keyClicks(create->lastNameField(), QStringLiteral("Durand"));
    QTest::keyClicks(create->firstNameField(), QStringLiteral("Lea"));
    QTest::mouseClick(create->submitButton(), Qt::LeftButton);
    TestBottomSheet* sheet = waitSheet(1);
    QVERIFY(sheet);
    const QList<TestListRow*> rows = sheetRows(sheet);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->texts().title, QStringLiteral("Durand Lea"));
    // The id is not known beforehand; it is read from the result row and then used to find the
    // patient on the server and to delete it.
    const QString createdId = rows.first()->texts().subtitle;
    QVERIFY(m_server->patient(kUser, createdId));
    QVERIFY(!rows.first()->texts().trailing.isEmpty());
    shoot(QStringLiteral("page_test_patient_created"));
    closeSheets(m_window.get());

    // A blank id ends the handler: no confirmation, no sheet.
    QTest::mouseClick(page->column()->button(QStringLiteral("Delete Patient")), Qt::LeftButton);
    TestPromptAlertDialogWidget* prompt = nullptr;
    QTRY_VERIFY((prompt = openPrompt(m_window.get())) != nullptr);
    QCOMPARE(prompt->titleLabel()->text(), QStringLiteral("Patient ID"));
    QTest::keyClicks(prompt->field(), QStringLiteral("   "));
    QTest::keyClick(prompt->field(), Qt::Key_Return);
    QTRY_VERIFY(!openPrompt(m_window.get()));
    // The absence of a dialog cannot be polled for, so the handler gets a short time in which a
    // wrongly opened one would appear.
    QTest::qWait(100);
    QVERIFY(!m_window->findChild<DeletePatientDialog*>());
    QVERIFY(openSheets(m_window.get()).isEmpty());

    // Cancelling comes first because it leaves the patient in place for the second pass: the first
    // round must report "Done: false", the second "Done: true", after which the patient is gone
    // from the server.
    for (const bool confirm : {false, true}) {
        QTest::mouseClick(page->column()->button(QStringLiteral("Delete Patient")), Qt::LeftButton);
        QTRY_VERIFY((prompt = openPrompt(m_window.get())) != nullptr);
        QTest::keyClicks(prompt->field(), createdId);
        QTest::mouseClick(prompt->button(TestPromptAlertDialogWidget::kConfirmText),
                          Qt::LeftButton);
        DeletePatientDialog* remove = nullptr;
        QTRY_VERIFY((remove = m_window->findChild<DeletePatientDialog*>()) && remove->isVisible());
        QCOMPARE(remove->patient().id, createdId);
        if (confirm) {
            // A click on a disabled button does nothing, so the test waits until the dialog allows
            // the deletion.
            QTRY_VERIFY(remove->deleteButton()->isEnabled());
            QTest::mouseClick(remove->deleteButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(remove->cancelButton(), Qt::LeftButton);
        }
        sheet = waitSheet(1);
        QVERIFY(sheet);
        QCOMPARE(sheetTexts(sheet), QStringList{confirm ? QStringLiteral("Done: true")
                                                        : QStringLiteral("Done: false")});
        closeSheets(m_window.get());
        // The next pass looks the dialog up by type, so the old one must be gone or it could be
        // found again.
        QTRY_VERIFY(!m_window->findChild<DeletePatientDialog*>());
    }
    QVERIFY(!m_server->patient(kUser, createdId));
}

void TestTestPagesXvfb::patientListStatesShowTheFourStates()
{
    auto* page = openFromMenu<PageTestPatient>(TestPage::kPatientTests);
    QVERIFY(page);
    QTest::mouseClick(page->column()->button(QStringLiteral("Patient List States")),
                      Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<PatientListStatesPage*>(m_navigator->currentPage()));
    auto* states = qobject_cast<PatientListStatesPage*>(m_navigator->currentPage());
    QCOMPARE(states->title(), QStringLiteral("Patient list states"));
    // The order is fixed as loading, error, empty, then a grid with one patient; the checks below
    // go by index.
    const QList<PatientListSectionStateLayout*> previews = states->previews();
    QCOMPARE(previews.size(), 4);
    QCOMPARE(previews.at(0)->currentView(), static_cast<QWidget*>(previews.at(0)->loadingView()));
    QCOMPARE(previews.at(1)->currentView(), static_cast<QWidget*>(previews.at(1)->errorView()));
    QCOMPARE(previews.at(2)->currentView(), static_cast<QWidget*>(previews.at(2)->emptyView()));
    QCOMPARE(previews.at(3)->currentView(), static_cast<QWidget*>(previews.at(3)->grid()));
    QCOMPARE(previews.at(3)->shownPatients().size(), 1);
    // Compares the loading preview with the filled one: their heights may differ by at most 30
    // pixels. The check is retried because the layout may still be settling.
    QTRY_VERIFY(qAbs(previews.at(0)->height() - previews.at(3)->height()) <= 30);
    shoot(QStringLiteral("patient_list_states"));
}

void TestTestPagesXvfb::getMediasListsThePicturesOfTheTestPatient()
{
    auto* page = openFromMenu<PageTestMedia>(TestPage::kMediaTests);
    QVERIFY(page);
    QCOMPARE(page->title(), QStringLiteral("Media tests"));
    shoot(QStringLiteral("page_test_media"));
    // No such patient on the server: the error sheet, or no media.
    TestBottomSheet* sheet = press(page->column(), QStringLiteral("Get Medias"));
    // Either kind of sheet is accepted; what matters is that a patient unknown to the server still
    // gets an answer.
    QVERIFY(sheet);
    closeSheets(m_window.get());

    // Uses the id that "Set Current Patient" also gives its patient, and the one under which "Get
    // Medias" finds the pictures below.
    m_server->addPatient(kUser, QStringLiteral("Patient"), QStringLiteral("Test"),
                         QDateTime::currentDateTimeUtc(), QStringLiteral("patient_test"));
    m_server->addMedia(kUser, QStringLiteral("patient_test"), QStringLiteral("IMG_0001.jpg"),
                       jpegBytes(320, 240, QColor(30, 120, 200)), QStringLiteral("image/jpeg"),
                       QDateTime(QDate(2024, 2, 1), QTime(9, 0), Qt::UTC));
    m_server->addMedia(kUser, QStringLiteral("patient_test"), QStringLiteral("IMG_0002.jpg"),
                       jpegBytes(240, 320, QColor(200, 90, 40)), QStringLiteral("image/jpeg"),
                       QDateTime(QDate(2024, 2, 2), QTime(9, 0), Qt::UTC));
    sheet = press(page->column(), QStringLiteral("Get Medias"));
    QVERIFY(sheet);
    const QList<TestListRow*> rows = sheetRows(sheet);
    QCOMPARE(rows.size(), 2);
    // The row shows the file name without its extension.
    QCOMPARE(rows.at(0)->texts().title, QStringLiteral("IMG_0001"));
    QCOMPARE(rows.at(0)->texts().subtitle, QStringLiteral("01/02/2024 – 09:00"));
    // Only the unit is checked, since the encoded size depends on the JPEG encoder.
    QVERIFY(rows.at(0)->texts().trailing.endsWith(QStringLiteral(" MB")));
    auto* media = qobject_cast<MediaEntityTestWidget*>(rows.at(0));
    QVERIFY(media);
    // The picture loads asynchronously. The child list is fetched again on each poll and tested
    // for emptiness before first() is called, which must not be used on an empty list.
    QTRY_VERIFY(!media->thumbnail()->findChildren<MediaThumbnailWidget*>().isEmpty() &&
                media->thumbnail()->findChildren<MediaThumbnailWidget*>().first()->state() ==
                    MediaThumbnailWidget::State::Loaded);
    shoot(QStringLiteral("page_test_media_list"));
    QTest::mouseClick(media->thumbnail(), Qt::LeftButton);
    // The list sheet is still open underneath, so the full picture is the second sheet.
    TestBottomSheet* full = waitSheet(2);
    QVERIFY(full);
    auto* picture = full->content()->findChild<MediaThumbnailWidget*>();
    // findChild searches descendants only, so when the content is itself the picture widget it has
    // to be cast instead.
    if (!picture) {
        picture = qobject_cast<MediaThumbnailWidget*>(full->content());
    }
    QVERIFY(picture);
    // The full view must load the raw file and not the reduced picture of the list.
    QVERIFY(picture->url().endsWith(QStringLiteral("/raw")));
    // Three quarters of the tallest panel the window allows, in whole pixels: a limit of 605 would
    // give 1815 / 4 = 453.
    QCOMPARE(picture->height(), TestBottomSheet::maxPanelHeightFor(m_window->height()) * 3 / 4);
    QTRY_VERIFY(full->panel()->height() >= picture->height());
    QTRY_COMPARE(picture->state(), MediaThumbnailWidget::State::Loaded);
    shoot(QStringLiteral("page_test_media_full_picture"));
}

void TestTestPagesXvfb::logPageShows()
{
    auto* page = openFromMenu<PageTestLog>(TestPage::kLogTests);
    QVERIFY(page);
    QCOMPARE(page->title(), QStringLiteral("Log tests"));
    QTest::mouseClick(page->column()->button(QStringLiteral("Log Info")), Qt::LeftButton);
    // Compares the complete list without waiting, so the message has to be recorded during the
    // click, and opening the page must not have logged anything since init() cleared the recorder.
    QCOMPARE(m_log->messages(), QStringList{QStringLiteral("Test de log info")});
    shoot(QStringLiteral("page_test_log"));
}

void TestTestPagesXvfb::gatewayInformationAndCameraFiles()
{
    auto* page = openFromMenu<PageTestGateway>(TestPage::kGatewayTests);
    QVERIFY(page);
    QCOMPARE(page->title(), QStringLiteral("Gateway tests"));
    shoot(QStringLiteral("page_test_gateway"));
    m_gateway->setCameraName(QStringLiteral("EOS 250D"));
    m_gateway->setGatewayName(QStringLiteral("Passerelle cabinet"));
    // A picture, and a file the gateway gives no MIME type for.
    m_gateway->script(
        QStringLiteral("/camera/files"),
        FakeHttpAnswer::json(200,
                             QVariantList{QVariantMap{{"fullPath", "/DCIM/100CAMERA/IMG_0001.JPG"},
                                                      {"size", 2048},
                                                      {"mimeType", "image/jpeg"},
                                                      {"timestamp", qint64(1'700'000'000'000)}},
                                          QVariantMap{{"fullPath", "/DCIM/100CAMERA/NOTES.TXT"},
                                                      {"size", 5},
                                                      {"timestamp", qint64(1'700'000'100'000)}}}));

    // Two buttons carry this label; both must give the same row.
    for (int level = 0; level < 2; ++level) {
        TestBottomSheet* sheet = press(page->column(), QStringLiteral("Get gateway info"), level);
        QVERIFY(sheet);
        QCOMPARE(sheetRows(sheet).size(), 1);
        QCOMPARE(sheetRows(sheet).first()->texts().title, QStringLiteral("EOS 250D"));
        QCOMPARE(sheetRows(sheet).first()->texts().subtitle, QStringLiteral("Passerelle cabinet"));
        closeSheets(m_window.get());
    }
    // A gateway without a camera name is shown as the literal text "null".
    m_gateway->setCameraName(std::nullopt);
    TestBottomSheet* sheet = press(page->column(), QStringLiteral("Get gateway info"));
    QCOMPARE(sheetRows(sheet).first()->texts().title, QStringLiteral("null"));
    shoot(QStringLiteral("page_test_gateway_info"));
    closeSheets(m_window.get());
    // The fake gateway outlives this test, so the name is put back.
    m_gateway->setCameraName(QStringLiteral("EOS 250D"));

    sheet = press(page->column(), QStringLiteral("Get camera files"));
    QVERIFY(sheet);
    QCOMPARE(sheetTexts(sheet).first(), QStringLiteral("2 files"));
    QList<TestListRow*> rows = sheetRows(sheet);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0)->texts().title, QStringLiteral("/DCIM/100CAMERA/IMG_0001.JPG"));
    QCOMPARE(rows.at(0)->texts().trailing, QStringLiteral("image/jpeg"));
    // 2048 bytes divided by 1024, with two decimals.
    QCOMPARE(rows.at(0)->texts().leading, QStringLiteral("2.00 KB"));
    QCOMPARE(rows.at(1)->texts().trailing, QStringLiteral("no mimetype"));
    // fromMSecsSinceEpoch gives local time, so the expected text is built with the same formatter;
    // a literal could hold in one time zone and fail in another.
    QCOMPARE(rows.at(0)->texts().subtitle,
             TestFormatters::isoText(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000)));
    shoot(QStringLiteral("page_test_gateway_camera_files"));
    closeSheets(m_window.get());

    // The second button with this label shows the same two files, but with the timestamp as raw
    // milliseconds instead of a formatted date.
    sheet = press(page->column(), QStringLiteral("Get camera files"), 1);
    rows = sheetRows(sheet);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0)->texts().subtitle, QStringLiteral("timestamp: 1700000000000"));
    QCOMPARE(rows.at(1)->texts().trailing, QStringLiteral("no mimetype"));
    shoot(QStringLiteral("page_test_gateway_camera_file_models"));
    closeSheets(m_window.get());
    m_gateway->clearScripts();
}

void TestTestPagesXvfb::gatewayHeartbeatSlot()
{
    // The slots are not tied to the window, so they are emptied here for the first read to find
    // "null".
    resetHeartbeatSlotsForTesting();
    auto* page = openFromMenu<PageTestGateway>(TestPage::kGatewayTests);
    QVERIFY(page);
    TestBottomSheet* sheet = press(page->column(), QStringLiteral("Get gateway heartbeat"));
    QCOMPARE(sheetTexts(sheet), QStringList{QStringLiteral("null")});
    closeSheets(m_window.get());
    // One millisecond of slack at the lower end. The upper end is taken after the sheet was read,
    // so the recorded time must fall between the two.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    sheet = press(page->column(), QStringLiteral("Set gateway heartbeat"));
    QCOMPARE(sheetTexts(sheet), QStringList{QStringLiteral("Done")});
    closeSheets(m_window.get());
    sheet = press(page->column(), QStringLiteral("Get gateway heartbeat"));
    const QList<TestListRow*> rows = sheetRows(sheet);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->texts().title, QStringLiteral("tmpCameraName"));
    QCOMPARE(rows.first()->texts().subtitle, QStringLiteral("tmpGatewayName"));
    // Parsed with milliseconds; dropping them could place the time before the lower bound.
    const QDateTime pressed =
        QDateTime::fromString(rows.first()->texts().trailing, Qt::ISODateWithMs);
    QVERIFY(pressed >= before && pressed <= QDateTime::currentDateTime());
    shoot(QStringLiteral("page_test_gateway_heartbeat"));
}

void TestTestPagesXvfb::gatewayLogFilesAndDownloads()
{
    auto* page = openFromMenu<PageTestGateway>(TestPage::kGatewayTests);
    QVERIFY(page);
    // Starts from an empty list, so the count shown is 0 and then 1 after the file is added. The
    // text does not adapt to the singular: "1 files".
    m_gateway->clearLogFiles();
    TestBottomSheet* sheet = press(page->column(), QStringLiteral("Get log files"));
    QCOMPARE(sheetTexts(sheet), QStringList{QStringLiteral("0 files")});
    closeSheets(m_window.get());
    m_gateway->addLogFile(FakeGatewayLogFile{QStringLiteral("gateway.log"),
                                             QStringLiteral("started\nready"),
                                             QDateTime(QDate(2024, 3, 5), QTime(8, 0), Qt::UTC)});
    sheet = press(page->column(), QStringLiteral("Get log files"), 1);
    QCOMPARE(sheetTexts(sheet).first(), QStringLiteral("1 files"));
    // The whole content of the log file is the subtitle, line break included, and the date is
    // written in UTC with milliseconds.
    QCOMPARE(sheetRows(sheet).first()->texts(),
             (TestListRowTexts{QStringLiteral("gateway.log"),
                               QStringLiteral("started\nready"),
                               {},
                               QStringLiteral("2024-03-05T08:00:00.000Z")}));
    closeSheets(m_window.get());
    sheet = press(page->column(), QStringLiteral("Get latest log file"));
    QCOMPARE(sheetRows(sheet).first()->texts().title, QStringLiteral("gateway.log"));
    closeSheets(m_window.get());

    m_gateway->clearCameraFiles();
    // The 400 by 300 size is what the expected preview size below is derived from.
    const FakeCameraFile file =
        m_gateway->addCameraPicture(QStringLiteral("IMG_0002.JPG"), 1'700'000'000'000, 400, 300);
    // Both buttons with this label are tried in turn. Each asks for a path first, so the sheet is
    // awaited after the prompt has been confirmed.
    for (int level = 0; level < 2; ++level) {
        QTest::mouseClick(
            page->column()->buttons(QStringLiteral("Download camera file")).value(level),
            Qt::LeftButton);
        TestPromptAlertDialogWidget* prompt = nullptr;
        QTRY_VERIFY((prompt = openPrompt(m_window.get())) != nullptr);
        QCOMPARE(prompt->titleLabel()->text(), QStringLiteral("Full path"));
        QTest::keyClicks(prompt->field(), file.fullPath);
        QTest::keyClick(prompt->field(), Qt::Key_Return);
        sheet = waitSheet(1);
        QVERIFY(sheet);
        auto* picture = sheet->content()->findChild<QLabel*>(QStringLiteral("GatewayTestPicture"));
        if (!picture) {
            picture = qobject_cast<QLabel*>(sheet->content());
        }
        QVERIFY(picture);
        // The picture is scaled to a height of 200 with its proportions kept: 400 * 200 / 300 =
        // 266.7, so a width of 267 is expected, with one pixel allowed for rounding.
        QCOMPARE(picture->pixmap().height(), 200);
        QVERIFY(qAbs(picture->pixmap().width() - 267) <= 1);
        if (level == 1) {
            shoot(QStringLiteral("page_test_gateway_download"));
        }
        closeSheets(m_window.get());
    }
    // Shows that the downloads left the file on the camera, so its absence at the end is due to
    // the deletion.
    QVERIFY(m_gateway->hasCameraFile(file.fullPath));
    QTest::mouseClick(page->column()->buttons(QStringLiteral("Delete camera file")).value(1),
                      Qt::LeftButton);
    TestPromptAlertDialogWidget* prompt = nullptr;
    QTRY_VERIFY((prompt = openPrompt(m_window.get())) != nullptr);
    QTest::keyClicks(prompt->field(), file.fullPath);
    QTest::keyClick(prompt->field(), Qt::Key_Return);
    sheet = waitSheet(1);
    QCOMPARE(sheetTexts(sheet), QStringList{QStringLiteral("Done")});
    // Asks the gateway itself, since "Done" alone would not prove that the file was removed.
    QVERIFY(!m_gateway->hasCameraFile(file.fullPath));
}

void TestTestPagesXvfb::gatewayPromptCancelledCallsNothing()
{
    auto* page = openFromMenu<PageTestGateway>(TestPage::kGatewayTests);
    QVERIFY(page);
    // Taken once the page is open, so requests made while opening it do not count. Any other
    // gateway traffic during the test would also change the number.
    const qsizetype requests = m_gateway->requests().size();
    for (const QString& label :
         {QStringLiteral("Download camera file"), QStringLiteral("Legacy download camera file"),
          QStringLiteral("Delete camera file")}) {
        // Two ways to give no path, tried for each of the three labels: the cancel button, and
        // confirming a field that holds only spaces.
        for (const bool blank : {false, true}) {
            QTest::mouseClick(page->column()->button(label), Qt::LeftButton);
            TestPromptAlertDialogWidget* prompt = nullptr;
            QTRY_VERIFY((prompt = openPrompt(m_window.get())) != nullptr);
            if (blank) {
                QTest::keyClicks(prompt->field(), QStringLiteral("  "));
                QTest::mouseClick(prompt->button(TestPromptAlertDialogWidget::kConfirmText),
                                  Qt::LeftButton);
            } else {
                QTest::mouseClick(prompt->button(TestPromptAlertDialogWidget::kCancelText),
                                  Qt::LeftButton);
            }
            QTRY_VERIFY(!openPrompt(m_window.get()));
        }
    }
    // Gives a wrongly sent request time to reach the gateway before the count is compared.
    QTest::qWait(100);
    QCOMPARE(m_gateway->requests().size(), requests);
    QVERIFY(openSheets(m_window.get()).isEmpty());
}

void TestTestPagesXvfb::gatewaySyncPassAndUnreachableGateway()
{
    auto* page = openFromMenu<PageTestGateway>(TestPage::kGatewayTests);
    QVERIFY(page);
    // No current patient: the pass ends early, which is "Done" as well.
    sl().get<PatientCurrentController>()->resetCurrentPatient(AppScope::instance());
    TestBottomSheet* sheet = press(page->column(), QStringLiteral("Sync gateway media"));
    QVERIFY(sheet);
    QCOMPARE(sheetTexts(sheet), QStringList{QStringLiteral("Done")});
    closeSheets(m_window.get());

    // The gateway refuses its file list: the error sheet.
    m_gateway->script(QStringLiteral("/camera/files"),
                      FakeGateway::errorAnswer(500, QStringLiteral("camera busy")));
    sheet = press(page->column(), QStringLiteral("Get camera files"));
    QVERIFY(sheet);
    QVERIFY(sheet->panel()->styleSheet().contains(AppThemeData::error().name()));
    QVERIFY(!sheetTexts(sheet).first().isEmpty());
    // The scripted failure is still in place at the end; init() removes it before the next test.
    shoot(QStringLiteral("page_test_gateway_error"));
}

void TestTestPagesXvfb::testDataAndImageProcessingEntriesOpenTheirTools()
{
    auto* page = openFromMenu<TestPage>(QString());
    QVERIFY(page);
    // Patient creations and uploads of earlier tests would otherwise be included in the counts
    // below.
    m_server->clearRequests();
    QTest::mouseClick(page->column()->button(TestPage::kCreateTestData), Qt::LeftButton);
    TestDataGenerationDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = m_window->findChild<TestDataGenerationDialog*>()) && dialog->isVisible());
    dialog->patientsField()->setText(QStringLiteral("2"));
    dialog->photosField()->setText(QStringLiteral("2"));
    QTest::mouseClick(dialog->button(QStringLiteral("Valider")), Qt::LeftButton);
    // Two patients with two photos each make four uploads. The wait is on the uploads because they
    // are the larger count; once they are all in, the two creations can be compared directly.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_server->requestsFor(FakePracticeServer::routeUploadMedia()).size() == 4, kWaitMs);
    QCOMPARE(m_server->requestsFor(FakePracticeServer::routeCreatePatient()).size(), 2);
    // The tool ends with a sheet as well; it is awaited and closed so it does not cover the button
    // clicked next.
    QVERIFY(waitSheet(1));
    closeSheets(m_window.get());

    QTest::mouseClick(page->column()->button(TestPage::kImageProcessingTests), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<PageTestImageProcessing*>(m_navigator->currentPage()));
    shoot(QStringLiteral("test_page_image_processing"));
}

// Creates the QApplication that initTestCase reaches through qApp. The class is declared in a
// source file, so its generated moc code has to be included after it.
QTEST_MAIN(TestTestPagesXvfb)
#include "tst_test_pages_xvfb.moc"
