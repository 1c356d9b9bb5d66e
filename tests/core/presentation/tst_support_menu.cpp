/*
 * Drives the support menu button inside a real window and checks what each menu action leaves
 * behind: a counter in a fake log repository, a toast, a message on the updater channel or a
 * changed page stack. init() builds a new window, navigator, toast host and page for each test and
 * registers the fake behind the log use cases; cleanup() takes it down again. One test goes
 * through the visible menu with mouse clicks, while the others start an action through the static
 * runAppSupportMoreMenuAction() and wait for its task. The service locator and the messenger are
 * shared by the whole process, so a test must not leave registrations or handlers behind.
 */
#include "engine/binary_messenger.h"
#include "platform/async/wait_for.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_snack_bar.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/app_support_more_menu_button.h"
#include "src/core/presentation/common_dialog_controller.h"
#include "src/core/presentation/rounded_icon_button.h"
#include "src/core/services/auto_updater_service.h"
#include "src/core/services/version_service.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/domain/usecases/login_use_case.h"
#include "src/features/auth/presentation/pages/login_page.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/log/domain/usecases/open_latest_log_file_use_case.h"
#include "src/features/log/domain/usecases/open_logs_folder_use_case.h"
#include "testing/cloud/cloud_test_environment.h"
#include "testing/screenshots.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

#include <memory>
#include <stdexcept>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Used by the sign-out test alone. The user id expected after login is this account's email, not
// its uid.
const FakeCloudAccount martin{QStringLiteral("dr.martin@example.com"),
                              QStringLiteral("Tr3s-secret"), QStringLiteral("uid-martin"), false};

// Records what the menu asks of the log files; opening the latest one can be made to fail.
class RecordingLogRepository : public ILogRepository {
public:
    int foldersOpened = 0;
    int latestOpened = 0;
    // Empty lets openLatestLogFile() succeed; any other text becomes the message of the exception
    // it throws.
    QString latestFailure;

    void logDebug(const QString&) override {}
    void logInfo(const QString&) override {}
    void logWarning(const QString&, std::exception_ptr) override {}
    void logError(const QString&, std::exception_ptr, const QString&) override {}
    void logException(const QString&, std::exception_ptr, const QString&) override {}
    // The count goes up before the throw, so a failed attempt is counted too. Because the body is
    // a coroutine, the exception is kept in the task and reaches the caller when the task is
    // awaited, not at the call itself.
    QCoro::Task<> openLatestLogFile() override
    {
        ++latestOpened;
        if (!latestFailure.isEmpty()) {
            throw std::runtime_error(latestFailure.toStdString());
        }
        co_return;
    }
    QCoro::Task<> openLogsFolder() override
    {
        ++foldersOpened;
        co_return;
    }
};

} // namespace

// Each test gets its own widget tree and its own log repository, so counters start at 0 and the
// page stack starts at depth 2.
class TestSupportMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The theme belongs to the application object, so applying it once before the first test is
    // enough.
    void initTestCase() { AppThemeData::apply(qApp); }

    void init()
    {
        // Registrations must go before the new repository is put in; otherwise a use case from an
        // earlier test could still hold the old one and the counters read here would stay at 0.
        sl().reset();
        m_log = std::make_shared<RecordingLogRepository>();
        sl().registerSingleton<ILogRepository>(m_log);
        sl().registerLazySingleton<OpenLogsFolderUseCase>(
            [this]() { return std::make_shared<OpenLogsFolderUseCase>(m_log); });
        sl().registerLazySingleton<OpenLatestLogFileUseCase>(
            [this]() { return std::make_shared<OpenLatestLogFileUseCase>(m_log); });

        // The window has no parent, so cleanup() has to delete it; the navigator, the toast host
        // and the pages are reached from it.
        m_window = new QWidget();
        m_window->resize(900, 640);
        m_navigator = new Navigator(m_window);
        m_navigator->setGeometry(m_window->rect());
        // Created after the navigator, which places it above the navigator in Qt's stacking order
        // of siblings.
        m_host = new ToastHost(m_window);
        m_page = new QWidget();
        m_page->setObjectName(QStringLiteral("SearchLike"));
        m_button = new AppSupportMoreMenuButton(m_page);
        // At x = 700 in a window 900 wide the button sits towards the right, so a menu opening
        // rightwards from it could leave the window. A blank page is pushed below m_page, which
        // makes the starting depth 2.
        m_button->move(700, 8);
        (void)m_navigator->push(new QWidget());
        (void)m_navigator->push(m_page);
        m_window->show();
        // Mouse clicks and global coordinates only mean something once the window is really on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        // The widgets go first, while the services they may look up are still registered. The
        // channel handler is removed as well, since the messenger outlives the test and the
        // handler refers to a local of the test that set it.
        delete m_window;
        m_env.reset();
        sl().reset();
        BinaryMessenger::instance().setMethodCallHandler(
            QString::fromLatin1(AutoUpdaterService::kChannelName), {});
    }

    // Follows one menu from the click that opens it to its deletion: texts, order and action
    // values first, then placement, then the effect of clicking an entry.
    void buttonAndEntries()
    {
        QCOMPARE(m_button->button()->toolTip(), QStringLiteral("Menu"));
        QCOMPARE(m_button->layout()->contentsMargins().right(), 6);

        // The spy has to be connected before the click, or the signal would be missed.
        QSignalSpy opened(m_button, &AppSupportMoreMenuButton::menuOpened);
        QTest::mouseClick(m_button->button(), Qt::LeftButton);
        QCOMPARE(opened.count(), 1);
        QMenu* menu = m_button->menu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());

        QStringList entries;
        QList<int> actions;
        for (QAction* action : menu->actions()) {
            // Writing the separator as "---" lets a single list comparison check both the wording
            // and the place of the separator.
            entries.append(action->isSeparator() ? QStringLiteral("---") : action->text());
            if (!action->isSeparator()) {
                // Each entry carries its enum value as data, so the test can tell that a text is
                // tied to the right action and not just that it is displayed.
                actions.append(action->data().toInt());
                QVERIFY(!action->icon().isNull());
                QCOMPARE(menu->actionGeometry(action).height(),
                         AppSupportMoreMenuButton::kEntryHeightPx);
            }
        }
        QCOMPARE(entries, QStringList({QStringLiteral("Ouvrir dossier logs"),
                                       QStringLiteral("Ouvrir dernier log"),
                                       QStringLiteral("Vérifier les mises à jour"),
                                       QStringLiteral("---"), QStringLiteral("Se déconnecter")}));
        QCOMPARE(actions, QList<int>({static_cast<int>(AppSupportMoreMenuAction::openLogsFolder),
                                      static_cast<int>(AppSupportMoreMenuAction::openLatestLog),
                                      static_cast<int>(AppSupportMoreMenuAction::checkUpdates),
                                      static_cast<int>(AppSupportMoreMenuAction::logout)}));

        // The button stands at the window's right edge: the menu opens under it, inside.
        const QRect windowArea(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
        // A menu is a top-level window with its geometry in global coordinates, hence the mapping
        // of the window's origin before comparing.
        QVERIFY2(windowArea.contains(menu->geometry()),
                 qPrintable(QStringLiteral("menu %1,%2 %3x%4")
                                .arg(menu->x())
                                .arg(menu->y())
                                .arg(menu->width())
                                .arg(menu->height())));
        // QRect::right() is left + width - 1, so a menu flush with the button passes: at x = 500
        // and 240 wide it gives 739 against an edge at 740.
        QVERIFY(menu->geometry().right() <=
                m_button->button()->mapToGlobal(QPoint(m_button->button()->width(), 0)).x());
        // Taken before the click below, which closes the menu.
        QVERIFY(saveScreenshot(menu, QStringLiteral("support_menu.png")));

        // A click on an entry runs it and closes the menu.
        QPointer<QMenu> menuGuard = menu;
        // The entries are widget actions, so the click must go to the embedded widget and not to
        // the menu.
        auto* first = qobject_cast<QWidgetAction*>(menu->actions().first());
        QVERIFY(first && first->defaultWidget());
        QTest::mouseClick(first->defaultWidget(), Qt::LeftButton);
        QTRY_COMPARE(m_log->foldersOpened, 1);
        // The guard turns null only when the menu object is destroyed, so hiding the menu would
        // not be enough to pass.
        QTRY_VERIFY(!menuGuard);
    }

    // The enum travels as int, which test columns accept without registering a new metatype;
    // actionTextForms() casts it back.
    void actionTextForms_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("expected");
        QTest::newRow("openLogsFolder")
            << static_cast<int>(AppSupportMoreMenuAction::openLogsFolder)
            << "AppSupportMoreMenuAction.openLogsFolder";
        QTest::newRow("openLatestLog") << static_cast<int>(AppSupportMoreMenuAction::openLatestLog)
                                       << "AppSupportMoreMenuAction.openLatestLog";
        QTest::newRow("checkUpdates") << static_cast<int>(AppSupportMoreMenuAction::checkUpdates)
                                      << "AppSupportMoreMenuAction.checkUpdates";
        QTest::newRow("logout") << static_cast<int>(AppSupportMoreMenuAction::logout)
                                << "AppSupportMoreMenuAction.logout";
    }

    void actionTextForms()
    {
        QFETCH(int, action);
        QFETCH(QString, expected);
        QCOMPARE(toString(static_cast<AppSupportMoreMenuAction>(action)), expected);
    }

    // The exception text passes from the repository through the use case to the toast unchanged,
    // accents included. The task itself must end normally: waitFor() would rethrow an exception
    // that left it and fail the test.
    void failedLatestLogShowsItsTextOnTheErrorColour()
    {
        m_log->latestFailure = QStringLiteral("Aucun fichier de log trouvé");
        orvanta::waitFor(AppSupportMoreMenuButton::runAppSupportMoreMenuAction(
            m_button, AppSupportMoreMenuAction::openLatestLog));
        QCOMPARE(m_log->latestOpened, 1);
        ToastSnackBar* note = m_host->snackBar();
        QVERIFY(note);
        QCOMPARE(note->text(), m_log->latestFailure);
        QCOMPARE(note->background(), AppThemeData::error());
    }

    void failedLatestLogOnAPageNoLongerShownShowsNothing()
    {
        m_log->latestFailure = QStringLiteral("Aucun fichier de log trouvé");
        // Hiding the page also hides the button inside it. The same failure as in the previous
        // test then produces no toast, so the outcome depends on the page being visible when the
        // action ends.
        m_page->hide();
        orvanta::waitFor(AppSupportMoreMenuButton::runAppSupportMoreMenuAction(
            m_button, AppSupportMoreMenuAction::openLatestLog));
        QVERIFY(!m_host->snackBar());
    }

    void checkUpdatesAsksTheFrameworkInTheForeground()
    {
        QStringList methods;
        // Stands in for the native updater. It has to answer each call, because the awaited task
        // finishes only once a result arrives.
        BinaryMessenger::instance().setMethodCallHandler(
            QString::fromLatin1(AutoUpdaterService::kChannelName),
            [&methods](const MethodCall& call, const MethodResult& result) {
                methods.append(call.method);
                result.success();
            });
        sl().registerLazySingleton<AutoUpdaterService>(
            []() { return std::make_shared<AutoUpdaterService>(); });
        orvanta::waitFor(AppSupportMoreMenuButton::runAppSupportMoreMenuAction(
            m_button, AppSupportMoreMenuAction::checkUpdates));
        // The exact method name matters: setup() of the same service sends
        // "checkForUpdatesInBackground", while the menu must send the foreground variant, once and
        // with nothing else.
        QCOMPARE(methods, QStringList({QStringLiteral("checkForUpdates")}));
    }

    void signOutLeavesTheLoginPageAlone_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Me déconnecter") << true;
        QTest::newRow("Annuler") << false;
    }

    // Logs in, starts the logout action and answers its dialog. Confirming must end on a lone
    // login page with no user; cancelling must leave page, depth and user as they were.
    void signOutLeavesTheLoginPageAlone()
    {
        QFETCH(bool, confirm);
        // Only this test needs the cloud, so the environment is made here, before the auth feature
        // is initialised. The account must then exist before the login is tried.
        m_env = std::make_unique<CloudTestEnvironment>();
        orvanta::waitFor(initFeatureAuth());
        sl().registerSingleton<VersionService>(
            std::make_shared<VersionService>(QStringLiteral("1.0.0+1"), QStringLiteral("stable")));
        m_env->cloud().addAccount(martin);
        orvanta::waitFor(sl().get<LoginUseCase>()->execute(martin.email, martin.password));

        // The task is held, not awaited, because it stays suspended until the dialog is answered;
        // waiting here would block before the click that lets it go on.
        auto task = AppSupportMoreMenuButton::runAppSupportMoreMenuAction(
            m_button, AppSupportMoreMenuAction::logout);
        SignOutConfirmationDialog* dialog = openDialog();
        QVERIFY(dialog);
        QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(),
                          Qt::LeftButton);
        orvanta::waitFor(std::move(task));

        if (confirm) {
            // The stack shrinks from 2 to 1, so there is no page left to go back to after signing
            // out.
            QCOMPARE(m_navigator->depth(), 1);
            QVERIFY(qobject_cast<LoginPage*>(m_navigator->currentPage()));
            // Signed out is an optional holding an empty string, which does not compare equal to
            // an empty optional.
            QCOMPARE(sl().get<CurrentUserService>()->userId(), std::optional<QString>(QString()));
            QVERIFY(!CloudAuth::instance()->currentUser());
        } else {
            QCOMPARE(m_navigator->depth(), 2);
            QCOMPARE(m_navigator->currentPage(), m_page.data());
            QCOMPARE(sl().get<CurrentUserService>()->userId(),
                     std::optional<QString>(martin.email));
        }
    }

    void roundedIconButton()
    {
        int pressed = 0;
        auto* button = new RoundedIconButton(
            QStringLiteral("sort"), QStringLiteral("Trier"), [&pressed]() { ++pressed; }, m_page);
        // The page is already visible, and Qt leaves a child added to a visible parent hidden
        // until it is shown explicitly.
        button->show();
        QCOMPARE(button->size(), QSize(40, 40));
        QCOMPARE(button->toolTip(), QStringLiteral("Trier"));
        QVERIFY(!button->icon().isNull());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(pressed, 1);
    }

private:
    // Looks for a visible dialog below the window about every 10 ms for up to 2 s. qWait() runs
    // the event loop, which lets the suspended logout task get as far as showing it. Returns null
    // when time runs out, so callers must check.
    SignOutConfirmationDialog* openDialog()
    {
        QDeadlineTimer deadline(2000);
        while (!deadline.hasExpired()) {
            auto* dialog = m_window->findChild<SignOutConfirmationDialog*>();
            if (dialog && dialog->isVisible()) {
                return dialog;
            }
            QTest::qWait(10);
        }
        return nullptr;
    }

    // Shared with the service locator and the use cases, so the tests can read the counters of the
    // very object the menu reaches.
    std::shared_ptr<RecordingLogRepository> m_log;
    std::unique_ptr<CloudTestEnvironment> m_env;
    QWidget* m_window = nullptr;
    Navigator* m_navigator = nullptr;
    ToastHost* m_host = nullptr;
    // Becomes null by itself if the page is destroyed, for example with the window, whereas the
    // raw pointers beside it do not.
    QPointer<QWidget> m_page;
    AppSupportMoreMenuButton* m_button = nullptr;
};

// Widgets need a full QApplication, which this macro creates. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestSupportMenu)
#include "tst_support_menu.moc"
