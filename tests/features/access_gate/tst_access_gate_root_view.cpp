/*
 * Checks the access gate inside the root widget and the timing of its background check. The setup
 * refills the service locator for each test with the real auth and access gate features, a fake
 * practice repository and a recording log, on top of a fake cloud. The root view tests build a
 * MainApp, script the cloud's answer, run the use case directly and look at how the overlay and
 * the navigator react; the outcome lies in the notifier held by the locator. The last test leaves
 * MainApp out and drives the sync manager with a virtual clock.
 */
#include "access_gate_test_support.h"
#include "access_gate_widget_support.h"

#include "platform/async/fire_and_forget.h"
#include "platform/async/wait_for.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/preference_store.h"
#include "platform/time/clock.h"
#include "platform/widgets/toast_host.h"
#include "src/app/main_app.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/app_support_more_menu_button.h"
#include "src/core/presentation/common_dialog_controller.h"
#include "src/core/services/version_service.h"
#include "src/features/access_gate/application/access_gate_notifier.h"
#include "src/features/access_gate/domain/usecases/run_access_gate_remote_sync_use_case.h"
#include "src/features/access_gate/presentation/access_gate_overlay.h"
#include "src/features/access_gate/presentation/access_gate_sync_manager.h"
#include "src/features/access_gate/presentation/pages/access_gate_page_frame.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/application/sign_out_cleanup.h"
#include "src/features/auth/domain/usecases/login_use_case.h"
#include "src/features/auth/presentation/pages/login_page.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "testing/cloud/cloud_test_environment.h"
#include "testing/logging/recording_log_repository.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace orvanta;
using namespace orvanta::testing;

// Needed for the AccessGateSeverity column of the sign-out table, whose values are stored as
// QVariant.
Q_DECLARE_METATYPE(orvanta::AccessGateSeverity)

namespace {

// All times in these tests are in milliseconds, as in the schedule's own values.
constexpr qint64 kSecondMs = 1000;
constexpr qint64 kMinuteMs = 60 * kSecondMs;
constexpr qint64 kHourMs = 60 * kMinuteMs;
const FakeCloudAccount kAlice{QStringLiteral("alice@cabinet.example"),
                              QStringLiteral("correct horse"), QStringLiteral("uid-alice"), false};
const QString kFunction = QStringLiteral("resolveAccessGate");

// True for the ancestor itself and for anything below it. A null on either side gives false, so it
// can be polled with childAt(), which may find nothing, or with a QPointer that has been cleared.
bool isInside(const QWidget* ancestor, const QWidget* widget)
{
    return widget && ancestor && (widget == ancestor || ancestor->isAncestorOf(widget));
}

} // namespace

class TestAccessGateRootView : public QObject {
    Q_OBJECT

private:
    // Serves both as the current directory and as the place of the preferences file, and lasts for
    // all tests of the class.
    QTemporaryDir m_dir;
    // The current directory belongs to the whole process, so it is put back at the end.
    QString m_previousDirectory;
    std::unique_ptr<CloudTestEnvironment> m_env;
    std::shared_ptr<FakePracticeRepository> m_practice;
    std::shared_ptr<RecordingLogRepository> m_log;

    // Runs the check at once and past the schedule, so the root view tests need not wait for the
    // first run after 30 s.
    bool runCheck()
    {
        return orvanta::waitFor(sl().get<RunAccessGateRemoteSyncUseCase>()->execute());
    }

    // Each test has a new fake cloud that does not know the account, so it is added before the
    // login.
    void signIn()
    {
        m_env->cloud().addAccount(kAlice);
        orvanta::waitFor(sl().get<LoginUseCase>()->execute(kAlice.email, kAlice.password));
    }

    // Hidden dialogs can still be children of the window, so only a visible one counts. Null means
    // "not yet" and lets the caller poll.
    SignOutConfirmationDialog* confirmationDialog(QWidget* window) const
    {
        for (auto* dialog : window->findChildren<SignOutConfirmationDialog*>()) {
            if (dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // No forced-id file can come from the folder the tests run in.
        m_previousDirectory = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        AppThemeData::apply(qApp);
    }

    void cleanupTestCase() { QDir::setCurrent(m_previousDirectory); }

    void init()
    {
        m_env = std::make_unique<CloudTestEnvironment>();
        m_practice = std::make_shared<FakePracticeRepository>();
        m_log = std::make_shared<RecordingLogRepository>();
        sl().reset();
        // Reached through static functions and so not covered by the locator's reset; without
        // this, registrations from the previous test would still be there.
        SignOutCleanup::clear();
        orvanta::waitFor(initFeatureAuth());
        sl().registerSingleton<VersionService>(
            std::make_shared<VersionService>(QStringLiteral("1.4.2+37"), QStringLiteral("stable")));
        sl().registerSingleton<ILogRepository>(m_log);
        sl().registerSingleton<IApiServerRepository>(m_practice);
        // The folder outlives a single test, so preferences stored by an earlier one would
        // otherwise be read back here.
        QFile::remove(m_dir.filePath(QStringLiteral("preferences.ini")));
        sl().registerSingleton<PreferenceStore>(
            PreferenceStore::open(m_dir.filePath(QStringLiteral("preferences.ini"))));
        orvanta::waitFor(initFeatureAccessGate());
    }

    // The services go first because they work with the cloud environment, which is taken down
    // last.
    void cleanup()
    {
        sl().reset();
        SignOutCleanup::clear();
        m_env.reset();
    }

    void theRootViewHoldsTheGateBetweenThePagesAndTheToasts()
    {
        MainApp root;
        root.resize(900, 640);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        auto* overlay = root.findChild<AccessGateOverlay*>();
        auto* manager = root.findChild<AccessGateSyncManager*>();
        QVERIFY(overlay && manager);
        QVERIFY(root.backgroundComponents().contains(overlay));
        QVERIFY(root.backgroundComponents().contains(manager));
        // The manager is a widget only to live in the root view: it takes no space and is never
        // seen, and its schedule does the work.
        QCOMPARE(manager->size(), QSize(0, 0));
        QVERIFY(manager->isHidden());
        QCOMPARE(overlay->geometry(), root.rect());
        // Qt paints later siblings above earlier ones, so the order of the children is the
        // stacking order: pages, then gate, then toasts, which stay readable over a gate page.
        const QObjectList layers = root.children();
        QVERIFY(layers.indexOf(root.navigator()) < layers.indexOf(overlay));
        QVERIFY(layers.indexOf(overlay) < layers.indexOf(root.findChild<ToastHost*>()));
        QVERIFY(manager->schedule()->isStarted());
        // The first check is 30 s after the schedule started (a busy machine may put a few
        // milliseconds between its start and the scheduling).
        const std::optional<qint64> firstRunAtMs = manager->schedule()->pendingRunAtMs();
        QVERIFY(firstRunAtMs);
        QVERIFY(*firstRunAtMs >= manager->schedule()->startMs() + 30 * kSecondMs);
        QVERIFY(*firstRunAtMs <= QDateTime::currentMSecsSinceEpoch() + 30 * kSecondMs);
        // Nothing covers the pages while the outcome is none.
        QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void eachSeverityFromTheCloudShowsItsPage_data()
    {
        QTest::addColumn<QString>("cloudSeverity");
        QTest::addColumn<QString>("pageName"); // empty: no page
        QTest::newRow("warn") << "warn"
                              << "AccessGateWarningPage";
        QTest::newRow("updateRequired") << "updateRequired"
                                        << "AccessGateUpdateRequiredPage";
        QTest::newRow("block") << "block"
                               << "AccessGateBlockPage";
        QTest::newRow("none") << "none" << QString();
        // The severity text is case-sensitive, so this must leave the pages uncovered just as
        // "none" does.
        QTest::newRow("BLOCK is no severity") << "BLOCK" << QString();
    }

    void eachSeverityFromTheCloudShowsItsPage()
    {
        QFETCH(QString, cloudSeverity);
        QFETCH(QString, pageName);
        MainApp root;
        root.resize(900, 640);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        auto* overlay = root.findChild<AccessGateOverlay*>();
        signIn();
        // At work on a page of the application (the login page holds nothing to cover).
        (void)root.navigator()->pushAndRemoveUntil(new HomeLikePage(root.navigator()),
                                                   RouteTransition::Plain,
                                                   [](QWidget*) { return false; });
        m_env->cloud().setFunctionResponse(
            kFunction, 200,
            cloudAnswer(cloudSeverity, QStringLiteral("Titre envoyé"),
                        QStringLiteral("Message envoyé\nsur deux lignes")));
        QVERIFY(runCheck());
        if (pageName.isEmpty()) {
            // Both are checked: no page was built, and the overlay does not claim to cover
            // anything.
            QVERIFY(!overlay->page());
            QVERIFY(!overlay->isCovering());
            return;
        }
        QVERIFY(overlay->page());
        QCOMPARE(overlay->page()->objectName(), pageName);
        QVERIFY(overlay->isCovering());
        QCOMPARE(overlay->page()->frame()->titleLabel()->text(), QStringLiteral("Titre envoyé"));
        // The line break sent by the cloud has to reach the label unchanged.
        QCOMPARE(overlay->page()->frame()->messageLabel()->text(),
                 QStringLiteral("Message envoyé\nsur deux lignes"));
    }

    // Signing out from a gate page's support menu goes through the root navigator: the login
    // page replaces the application's pages and shows at once, the gate page stepping aside for
    // it; signing in again brings the gate page back before anything else can be used.
    void signingOutShowsTheLoginPageAndSigningInBringsTheGateBack_data()
    {
        QTest::addColumn<AccessGateSeverity>("severity");
        QTest::addColumn<QString>("cloudSeverity");
        QTest::newRow("block") << AccessGateSeverity::block << "block";
        QTest::newRow("update required") << AccessGateSeverity::updateRequired << "updateRequired";
    }

    void signingOutShowsTheLoginPageAndSigningInBringsTheGateBack()
    {
        QFETCH(AccessGateSeverity, severity);
        QFETCH(QString, cloudSeverity);

        MainApp root;
        root.resize(1000, 700);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        // Signing out finds its navigator through this global state, so it has to point to the
        // root navigator before the menu action runs.
        QTRY_VERIFY(navigatorKeyState() == root.navigator());
        auto* overlay = root.findChild<AccessGateOverlay*>();
        QVERIFY(overlay);

        // Signed in and at work on a page of the application.
        signIn();
        // Clears itself when the page is deleted, which lets the check after signing out accept a
        // deleted page.
        QPointer<QWidget> home = new HomeLikePage(root.navigator());
        (void)root.navigator()->pushAndRemoveUntil(home, RouteTransition::Plain,
                                                   [](QWidget*) { return false; });
        QTRY_COMPARE(root.navigator()->currentPage()->objectName(), QStringLiteral("HomeLikePage"));

        m_env->cloud().setFunctionResponse(kFunction, 200,
                                           cloudAnswer(cloudSeverity,
                                                       QStringLiteral("Accès suspendu"),
                                                       QStringLiteral("Contactez le support.")));
        QVERIFY(runCheck());
        AccessGatePage* gatePage = overlay->page();
        QVERIFY(gatePage);
        QCOMPARE(gatePage->severity(), severity);
        QVERIFY(overlay->isCovering());
        // Covering is more than painting on top: the disabled navigator also keeps the keyboard
        // away from the pages below.
        QVERIFY(!root.navigator()->isEnabled());

        // "Se déconnecter" in the gate page's support menu, confirmed.
        fireAndForget(AppSupportMoreMenuButton::runAppSupportMoreMenuAction(
            gatePage->frame()->supportMenuButton(), AppSupportMoreMenuAction::logout));
        // The action above is started without waiting, since it needs the confirmation that this
        // test clicks itself; waiting for it would keep the test from ever reaching the click.
        SignOutConfirmationDialog* dialog = nullptr;
        // The assignment sits inside the macro so that the search is repeated on each try until
        // the dialog shows.
        QTRY_VERIFY((dialog = confirmationDialog(root.window())) != nullptr);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);

        // The login page is alone on the root navigator and shows at once, on top: the gate
        // page steps aside for a page that holds nothing of any user.
        QTRY_VERIFY(qobject_cast<LoginPage*>(root.navigator()->currentPage()));
        QCOMPARE(root.navigator()->depth(), 1);
        QPointer<LoginPage> loginPage = qobject_cast<LoginPage*>(root.navigator()->currentPage());
        QVERIFY(!isInside(gatePage, loginPage));
        QVERIFY(!CloudAuth::instance()->currentUser());
        // The page may be deleted or just hidden and taken off the navigator. The null test comes
        // first because the pointer may clear at any time.
        QTRY_VERIFY(!home || (!home->isVisible() && !root.navigator()->pages().contains(home)));
        // Signing out keeps the outcome, and this is what brings the gate back later without a new
        // check. A check run while signed out would reset it, so none is run here.
        QCOMPARE(sl().get<AccessGateNotifier>()->outcome().severity, severity);
        QVERIFY(!overlay->isCovering());
        QVERIFY(!gatePage->isVisible());
        QVERIFY(loginPage->isEnabled());
        // Asks which widget lies at the centre, so it proves that the login page is really on top
        // and not merely marked visible.
        QTRY_VERIFY(isInside(loginPage, root.childAt(root.rect().center())));
        // The severity in the name keeps one row from overwriting the other's picture.
        QVERIFY(saveShot(&root, QStringLiteral("gate_signed_out_%1.png").arg(cloudSeverity)));
        // Typing shows that the field accepts input; the login itself goes through signIn() below.
        loginPage->emailField()->setFocus();
        QTest::keyClicks(loginPage->emailField(), kAlice.email);
        QCOMPARE(loginPage->emailField()->text(), kAlice.email);

        // Signing in again leaves the login page: the gate is back at once, before any check,
        // and after it.
        signIn();
        (void)root.navigator()->pushAndRemoveUntil(new HomeLikePage(root.navigator()),
                                                   RouteTransition::Plain,
                                                   [](QWidget*) { return false; });
        QTRY_VERIFY(overlay->isCovering());
        // The very same page object: the gate page was hidden while the login page showed, not
        // destroyed and built again.
        QCOMPARE(overlay->page(), gatePage);
        QVERIFY(gatePage->isVisible());
        QVERIFY(!root.navigator()->isEnabled());
        QVERIFY(runCheck());
        QCOMPARE(overlay->page(), gatePage);
        QVERIFY(overlay->isCovering());

        // Only an outcome that allows it lets the application be used again.
        m_env->cloud().setFunctionResponse(kFunction, 200, cloudAnswer(QStringLiteral("none")));
        QVERIFY(runCheck());
        QTRY_VERIFY(!overlay->page());
        QVERIFY(root.navigator()->isEnabled());
    }

    // Follows one schedule through four runs: no user, success, no channel, cloud failure. Only
    // the success sets the done time and earns the long wait of 4 h; the others are tried again
    // after 5 min.
    void aCheckCountsAsDoneOnlyWhenAnOutcomeArrived()
    {
        // Time moves only through advanceMs(), so hours pass at once. The runs are still
        // asynchronous, which is why each count is awaited with QTRY_COMPARE.
        auto clock = std::make_shared<VirtualClock>();
        QWidget host;
        auto* manager = new AccessGateSyncManager(&host, clock);
        BackgroundSchedule* schedule = manager->schedule();
        int runs = 0;
        // The flag is ignored, so failed runs are counted as well as successful ones.
        connect(schedule, &BackgroundSchedule::runFinished, this, [&runs](bool) { ++runs; });

        // Nobody signed in: the first check, 30 s after start, does not count.
        m_env->cloud().setFunctionResponse(kFunction, 200, cloudAnswer(QStringLiteral("warn")));
        clock->advanceMs(30 * kSecondMs);
        QTRY_COMPARE(runs, 1);
        QVERIFY(!schedule->lastDoneMs());
        // The pending time is an absolute instant: the clock's present time plus 300,000 ms.
        QCOMPARE(schedule->pendingRunAtMs(), clock->nowMs() + 5 * kMinuteMs);

        // Signed in: the outcome arrives and the next check is 4 h away.
        signIn();
        // Lands exactly on the pending instant, which is enough to start the run.
        clock->advanceMs(5 * kMinuteMs);
        QTRY_COMPARE(runs, 2);
        QCOMPARE(schedule->lastDoneMs(), clock->nowMs());
        QCOMPARE(schedule->pendingRunAtMs(), clock->nowMs() + 4 * kHourMs);
        QCOMPARE(sl().get<AccessGateNotifier>()->outcome().severity, AccessGateSeverity::warn);

        // A server without channel: no outcome, 5 min.
        m_practice->stats.serverChannel.reset();
        clock->advanceMs(4 * kHourMs);
        QTRY_COMPARE(runs, 3);
        QCOMPARE(schedule->pendingRunAtMs(), clock->nowMs() + 5 * kMinuteMs);

        // A cloud that fails: logged, 5 min, the outcome stays.
        m_practice->stats = FakePracticeRepository::defaultStats();
        m_env->cloud().setFunctionResponse(kFunction, 500, "{}");
        clock->advanceMs(5 * kMinuteMs);
        QTRY_COMPARE(runs, 4);
        QCOMPARE(schedule->pendingRunAtMs(), clock->nowMs() + 5 * kMinuteMs);
        // The log covers the whole test, so this also shows that the runs without a user and
        // without a channel logged nothing.
        QCOMPARE(m_log->count(), 1);
        // Still the warn from the second run: neither the missing channel nor the failed cloud
        // call replaced it.
        QCOMPARE(sl().get<AccessGateNotifier>()->outcome().severity, AccessGateSeverity::warn);
    }
};

// Creates a full QApplication, which the widgets in these tests need.
QTEST_MAIN(TestAccessGateRootView)
#include "tst_access_gate_root_view.moc"
