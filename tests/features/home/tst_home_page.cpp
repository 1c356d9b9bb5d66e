/*
 * Drives a real home page in a window, against a fake cloud and a recording log, and checks its
 * layout, account menu, sign-out, permission badge and hover painting. Before each test the global
 * service locator is rebuilt, one account is signed in and the permissions channel gets a handler;
 * afterwards the window goes first, then the services, then the cloud. Tests that need the window
 * open it themselves, so that they can set the permission, the menu switches or the page factories
 * beforehand. Menu tests click the account button, trigger an entry found by its text, and follow
 * the result through the navigator's depth and current page.
 */
#include "engine/binary_messenger.h"
#include "platform/async/wait_for.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/preference_store.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_snack_bar.h"
#include "src/app/page_factories.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/common_dialog_controller.h"
#include "src/core/presentation/required_actions_notifier.h"
#include "src/core/services/auto_updater_service.h"
#include "src/core/services/version_service.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/application/sign_out_cleanup.h"
#include "src/features/auth/domain/usecases/login_use_case.h"
#include "src/features/home/presentation/pages/home_page.h"
#include "src/features/home/presentation/widgets/account_menu.h"
#include "src/features/home/presentation/widgets/home_app_bar.h"
#include "src/features/home/presentation/widgets/info_bottom_bar.h"
#include "src/features/home/presentation/widgets/patient_gateway_button.h"
#include "src/features/home/presentation/widgets/titled_page.h"
#include "src/features/log/domain/usecases/open_latest_log_file_use_case.h"
#include "src/features/log/domain/usecases/open_logs_folder_use_case.h"
#include "src/features/settings/presentation/pages/settings_page.h"
#include "src/features/user_settings/presentation/state/user_settings_notifier.h"
#include "testing/cloud/cloud_test_environment.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/screenshots.h"
#include "tests/features/home/home_window.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Upper limit in milliseconds for the slower waits. They poll or listen and end as soon as the
// condition holds, so a large value costs time only when a test fails.
constexpr int kWaitMs = 8000;
const QString kPermissionsChannel = QStringLiteral("com.orvanta.app/permissions");
// Added to the fake cloud and signed in before each test. The header tests rely on the e-mail
// being the held user id and on its first letter giving "D".
const FakeCloudAccount martin{QStringLiteral("dr.martin@example.com"),
                              QStringLiteral("Tr3s-secret"), QStringLiteral("uid-martin"), false};

// The texts of a menu's entries, the header and separators left out.
QStringList entryTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions()) {
        // The menu's header is a QWidgetAction, so the cast tells it from plain entries. Without
        // both conditions the list would hold two extra texts and no longer equal the expected
        // labels.
        if (!action->isSeparator() && !qobject_cast<QWidgetAction*>(action)) {
            texts.append(action->text());
        }
    }
    return texts;
}

// Finds the first action whose text matches exactly, accents and case included. Null means that
// the menu holds no such entry.
QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, apart from its reserved names and the "_data" slots,
// which supply rows. One object serves the whole run, and init() and cleanup() surround every row,
// so a member keeps its value between tests unless one of them resets it.
class TestHomePage : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Not reset between tests: it gives each one its own preference file (prefs-1.ini, prefs-2.ini
    // and so on), so settings saved by one test are not read by the next.
    int m_counter = 0;
    // Created first in init() and destroyed last in cleanup(), so it outlives the services
    // registered in between.
    std::unique_ptr<CloudTestEnvironment> m_cloud;
    std::shared_ptr<PreferenceStore> m_preferences;
    // Owned here and deleted in cleanup(). The navigator and the home page live in its widget
    // tree, so their pointers may be used only between openHome() and cleanup().
    QWidget* m_window = nullptr;
    Navigator* m_navigator = nullptr;
    HomePage* m_home = nullptr;
    // The channel handler reads this at the time of each call, so a test can change the answer
    // while the page is open.
    bool m_permissionGranted = true;

    void openHome()
    {
        const HomeWindow shown = showHomeWindow(QRect(0, 0, 1000, 680));
        // The pointers are stored before the checks, so cleanup() still deletes the window when
        // one of them fails.
        m_window = shown.window;
        m_navigator = shown.navigator;
        m_home = shown.home;
        QVERIFY(m_home);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // Opens the menu with a real click on the button rather than by calling it directly. The
    // pointer is read after the click, and tests that open the menu twice take the returned
    // pointer again.
    QMenu* openAccountMenu()
    {
        AccountMenu* menu = m_home->appBar()->accountMenu();
        QTest::mouseClick(menu->button(), Qt::LeftButton);
        return menu->menu();
    }

    // The labels expected with both optional switches off, in menu order. The switch tests put
    // their extra labels in front of these.
    static QStringList defaultEntries()
    {
        return {QStringLiteral("Paramètres"), QStringLiteral("Se déconnecter")};
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void init()
    {
        m_cloud = std::make_unique<CloudTestEnvironment>();
        // The locator is global, so it is emptied before anything is registered; the features
        // initialised below then find only this test's services.
        sl().reset();
        SignOutCleanup::clear();
        m_permissionGranted = true;
        resetRequiredActionsProviderForTesting();
        m_preferences =
            PreferenceStore::open(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_counter)));
        sl().registerSingleton<PreferenceStore>(m_preferences);
        sl().registerSingleton<ILogRepository>(std::make_shared<RecordingLogRepository>());
        // Lazy registrations run their lambda on first use, so the log repository is looked up
        // then and not here.
        sl().registerLazySingleton<OpenLogsFolderUseCase>(
            []() { return std::make_shared<OpenLogsFolderUseCase>(sl().get<ILogRepository>()); });
        sl().registerLazySingleton<OpenLatestLogFileUseCase>([]() {
            return std::make_shared<OpenLatestLogFileUseCase>(sl().get<ILogRepository>());
        });
        sl().registerLazySingleton<AutoUpdaterService>(
            []() { return std::make_shared<AutoUpdaterService>(); });
        sl().registerSingleton<VersionService>(
            std::make_shared<VersionService>(QStringLiteral("1.4.2+37"), QStringLiteral("stable")));
        // Each waitFor blocks until the asynchronous step has ended. The order matters: the
        // authentication feature must be set up before its login use case is fetched, and the
        // account must exist in the fake cloud before the login runs.
        orvanta::waitFor(initFeatureUserSettings());
        orvanta::waitFor(initFeatureAuth());
        m_cloud->cloud().addAccount(martin);
        orvanta::waitFor(sl().get<LoginUseCase>()->execute(martin.email, martin.password));

        BinaryMessenger::instance().setMethodCallHandler(
            kPermissionsChannel, [this](const MethodCall& call, const MethodResult& result) {
                if (call.method == QLatin1String("checkAppManagement")) {
                    result.success(m_permissionGranted);
                } else {
                    // Any other method gets an empty success, so its caller receives a reply
                    // instead of waiting for one.
                    result.success();
                }
            });
        // The factories are static and would carry over from an earlier test. The "no pages yet"
        // row depends on their being empty at this point.
        AccountMenu::setTestsPageFactory({});
        AccountMenu::setLegacyImportPageFactory({});
    }

    void cleanup()
    {
        // The widgets go while the services are still registered, so a destructor that uses one
        // can still find it. Deleting null is harmless, which covers tests such as initials() that
        // open no window.
        delete m_window;
        // Without this, a following test that opens no window would make cleanup() delete the same
        // window twice.
        m_window = nullptr;
        AccountMenu::setTestsPageFactory({});
        AccountMenu::setLegacyImportPageFactory({});
        // The handler captures this object, so it is removed rather than left behind in the global
        // messenger.
        BinaryMessenger::instance().setMethodCallHandler(kPermissionsChannel, {});
        resetRequiredActionsProviderForTesting();
        SignOutCleanup::clear();
        sl().reset();
        m_cloud.reset();
    }

    // Without a patient list to match against, the gateway ends as an unexpected failure:
    // logged as an exception, a short note, and the button usable again.
    void patientGatewayUnexpectedFailure()
    {
        openHome();
        PatientGatewayButton* gateway = m_home->appBar()->patientGatewayButton();
        QVERIFY(gateway);
        QCOMPARE(gateway->button()->toolTip(), QStringLiteral("Passerelle pour patient"));
        // QRect::right() is left + width - 1, so the strict comparison also holds when the two
        // touch: a button at 100 that is 40 wide ends at 139, and its neighbour starts at 140.
        QVERIFY(gateway->geometry().right() < m_home->appBar()->accountMenu()->geometry().left());
        // The spy is connected before the click so that it also catches the change to busy.
        QSignalSpy busy(gateway, &PatientGatewayButton::busyChanged);
        QTest::mouseClick(gateway->button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(ToastHost::forWidget(m_home)->snackBar() != nullptr, kWaitMs);
        ToastSnackBar* note = ToastHost::forWidget(m_home)->snackBar();
        QCOMPARE(note->text(), QStringLiteral("Erreur inattendue. Voir les logs."));
        QCOMPARE(note->durationMs(), 4000);
        QVERIFY(!note->actionButton());
        // One change to busy and one back. A count of 1 would mean that the button was still busy
        // when the note appeared.
        QCOMPARE(busy.count(), 2);
        QVERIFY(!gateway->isBusy());
        QVERIFY(gateway->button()->isEnabled());
        // The static cast is valid because init() registers a RecordingLogRepository under this
        // interface.
        const auto log =
            std::static_pointer_cast<RecordingLogRepository>(sl().get<ILogRepository>());
        const QList<RecordingLogRepository::Entry> exceptions =
            log->entries(RecordingLogRepository::Level::Exception);
        QCOMPARE(exceptions.size(), 1);
        QCOMPARE(exceptions.first().message, QStringLiteral("Erreur inattendue"));
        QVERIFY(exceptions.first().error);
    }

    void frame()
    {
        openHome();
        QCOMPARE(m_home->appBar()->height(), HomeAppBar::kHeightPx);
        QCOMPARE(m_home->appBar()->logo()->height(), HomeAppBar::kLogoHeightPx);
        QCOMPARE(m_home->bottomBar()->height(), InfoBottomBar::kHeightPx);
        QCOMPARE(m_home->bottomBar()->versionLabel()->text(), QStringLiteral("1.4.2+37"));
        // The account menu ends 12 px from the right edge.
        AccountMenu* menu = m_home->appBar()->accountMenu();
        // The x of menu->width() lies one past the menu's last pixel, so it compares directly with
        // a width. On a page 1000 px wide with a 12 px margin, both sides are 988.
        QCOMPARE(menu->mapTo(m_home, QPoint(menu->width(), 0)).x(),
                 m_home->width() - HomeAppBar::kRightMarginPx);
        QCOMPARE(menu->button()->toolTip(), QStringLiteral("Compte"));
        // The body keeps 16 px on the left, top and right.
        const QMargins margins = m_home->body()->layout()->contentsMargins();
        QCOMPARE(margins, QMargins(16, 16, 16, 0));
        QCOMPARE(m_home->body()->geometry().top(), HomeAppBar::kHeightPx);
        // QRect::bottom() is top + height - 1. Adding 1 gives the first row below the body, which
        // must be where the bottom bar begins.
        QCOMPARE(m_home->body()->geometry().bottom() + 1,
                 m_home->height() - InfoBottomBar::kHeightPx);
    }

    // "held" tells an empty id from no id at all. The initial ignores surrounding blanks and is
    // upper-cased, while the name keeps the id as it is: three blanks give "?" but stay three
    // blanks. Only an empty or absent id becomes "Utilisateur".
    void initials_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("name");
        QTest::newRow("e-mail") << "dr.martin@example.com" << true << "D"
                                << "dr.martin@example.com";
        QTest::newRow("blanks around") << "  émile " << true << "É"
                                       << "  émile ";
        QTest::newRow("blank") << "   " << true << "?"
                               << "   ";
        QTest::newRow("empty") << "" << true << "?"
                               << "Utilisateur";
        QTest::newRow("none") << "" << false << "?"
                              << "Utilisateur";
    }

    void initials()
    {
        QFETCH(QString, id);
        QFETCH(bool, held);
        QFETCH(QString, initial);
        QFETCH(QString, name);
        const std::optional<QString> userId = held ? std::optional<QString>(id) : std::nullopt;
        QCOMPARE(AccountMenu::initialFor(userId), initial);
        QCOMPARE(AccountMenu::nameFor(userId), name);
    }

    // "pagesExist" is separate from the switches because an entry needs both its switch and a page
    // factory. With both switches on and no factory, only the base entries remain.
    void entriesFollowTheSwitches_data()
    {
        QTest::addColumn<bool>("tests");
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<bool>("pagesExist");
        QTest::addColumn<QStringList>("expected");
        const QStringList base = defaultEntries();
        QTest::newRow("both off") << false << false << true << base;
        QTest::newRow("tests on") << true << false << true << (QStringList{"Tests"} + base);
        QTest::newRow("legacy on")
            << false << true << true << (QStringList{"Import legacy"} + base);
        QTest::newRow("both on") << true << true << true
                                 << (QStringList{"Tests", "Import legacy"} + base);
        QTest::newRow("both on, no pages yet") << true << true << false << base;
    }

    // Checks the same expected list twice: first on the static functions with a settings value
    // built by hand, then in the real menu after the settings have been updated through the
    // notifier.
    void entriesFollowTheSwitches()
    {
        QFETCH(bool, tests);
        QFETCH(bool, legacy);
        QFETCH(bool, pagesExist);
        QFETCH(QStringList, expected);
        // The factories must be set before entriesFor() is called, since their presence changes
        // its result. Otherwise they stay empty, as init() left them.
        if (pagesExist) {
            AccountMenu::setTestsPageFactory([](QWidget* parent) { return new QWidget(parent); });
            AccountMenu::setLegacyImportPageFactory(
                [](QWidget* parent) { return new QWidget(parent); });
        }
        UserSettingsEntity settings;
        settings.showTestsMenu = tests;
        settings.showLegacyImport = legacy;
        QStringList labels;
        for (AccountMenuAction action : AccountMenu::entriesFor(settings)) {
            labels.append(AccountMenu::labelFor(action));
        }
        QCOMPARE(labels, expected);

        openHome();
        // The second argument is the tests switch and the fourth the legacy one; the other two are
        // passed as nullopt. The update is awaited so that the menu opens on the new values.
        orvanta::waitFor(
            userSettingsNotifierProvider()->update(std::nullopt, tests, std::nullopt, legacy));
        QMenu* menu = openAccountMenu();
        QVERIFY(menu);
        QCOMPARE(entryTexts(menu), expected);
        // The header, then a divider.
        QVERIFY(qobject_cast<QWidgetAction*>(menu->actions().value(0)));
        QVERIFY(menu->actions().value(1)->isSeparator());
        menu->close();
    }

    void openMenuFollowsASwitchAtOnce()
    {
        AccountMenu::setTestsPageFactory([](QWidget* parent) { return new QWidget(parent); });
        openHome();
        QMenu* menu = openAccountMenu();
        QCOMPARE(entryTexts(menu), defaultEntries());
        // Changed elsewhere (the administration card): the open menu follows before the save.
        auto update = userSettingsNotifierProvider()->update(std::nullopt, true);
        // Compared before the update is awaited and without running the event loop in between, so
        // this passes only if the open menu changes during the update() call itself.
        QCOMPARE(entryTexts(menu), QStringList{"Tests"} + defaultEntries());
        // The save is finished here so that it does not run on into cleanup().
        orvanta::waitFor(std::move(update));
        menu->close();
    }

    void headerShowsTheHeldId()
    {
        openHome();
        QMenu* menu = openAccountMenu();
        auto* initial = menu->findChild<QLabel*>(QStringLiteral("AccountMenuInitial"));
        auto* name = menu->findChild<QLabel*>(QStringLiteral("AccountMenuName"));
        QVERIFY(initial && name);
        QCOMPARE(initial->text(), QStringLiteral("D"));
        // The id is read from the "fullText" property rather than the label's text, so the check
        // does not depend on how the label displays it.
        QCOMPARE(name->property("fullText").toString(), martin.email);
        menu->close();

        // An id that is held but empty, as in the "empty" row of initials_data(). The labels are
        // looked up again after reopening, so the test holds even if the header was rebuilt.
        sl().get<CurrentUserService>()->setUserId(QString());
        menu = openAccountMenu();
        QCOMPARE(menu->findChild<QLabel*>(QStringLiteral("AccountMenuInitial"))->text(),
                 QStringLiteral("?"));
        QCOMPARE(menu->findChild<QLabel*>(QStringLiteral("AccountMenuName"))->text(),
                 QStringLiteral("Utilisateur"));
        menu->close();
    }

    void settingsEntryOpensTheSettingsPage()
    {
        openHome();
        QMenu* menu = openAccountMenu();
        entry(menu, QStringLiteral("Paramètres"))->trigger();
        // The home page alone is depth 1, so 2 means that one page was pushed on top of it.
        QTRY_COMPARE(m_navigator->depth(), 2);
        auto* page = qobject_cast<TitledPage*>(m_navigator->currentPage());
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("Paramètres"));
        QVERIFY(qobject_cast<SettingsPage*>(page->body()));
        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        QTRY_COMPARE(m_navigator->depth(), 1);
        // Going back must reveal the same home page object, not a new one.
        QCOMPARE(m_navigator->currentPage(), m_home);
    }

    void testsAndLegacyEntriesOpenTheirPages()
    {
        // The object names let the test recognise its own pages. The tests page is expected on the
        // navigator as it is, whereas the legacy page is expected as the body of a titled page.
        AccountMenu::setTestsPageFactory([](QWidget* parent) {
            auto* page = new QWidget(parent);
            page->setObjectName(QStringLiteral("TestPage"));
            return page;
        });
        AccountMenu::setLegacyImportPageFactory([](QWidget* parent) {
            auto* body = new QWidget(parent);
            body->setObjectName(QStringLiteral("LegacyImportRootPage"));
            return body;
        });
        orvanta::waitFor(
            userSettingsNotifierProvider()->update(std::nullopt, true, std::nullopt, true));
        openHome();
        QMenu* menu = openAccountMenu();
        entry(menu, QStringLiteral("Tests"))->trigger();
        QTRY_COMPARE(m_navigator->depth(), 2);
        QCOMPARE(m_navigator->currentPage()->objectName(), QStringLiteral("TestPage"));
        m_navigator->pop();
        menu = openAccountMenu();
        entry(menu, QStringLiteral("Import legacy"))->trigger();
        QTRY_COMPARE(m_navigator->depth(), 2);
        auto* page = qobject_cast<TitledPage*>(m_navigator->currentPage());
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("Import legacy"));
        QCOMPARE(page->body()->objectName(), QStringLiteral("LegacyImportRootPage"));
    }

    void cancelledSignOutLeavesTheHomePage()
    {
        openHome();
        QMenu* menu = openAccountMenu();
        entry(menu, QStringLiteral("Se déconnecter"))->trigger();
        SignOutConfirmationDialog* dialog = nullptr;
        // The assignment sits inside the polled condition, so each retry searches again until the
        // dialog exists and is visible.
        QTRY_VERIFY((dialog = m_window->findChild<SignOutConfirmationDialog*>()) &&
                    dialog->isVisible());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        // Nothing signals that a sign-out did not happen, so this leaves a late navigation or id
        // change time to show before the checks.
        QTest::qWait(50);
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(m_navigator->currentPage(), m_home);
        QCOMPARE(sl().get<CurrentUserService>()->userId(), std::optional<QString>(martin.email));
    }

    void confirmedSignOutShowsTheLoginPageAlone()
    {
        openHome();
        QMenu* menu = openAccountMenu();
        entry(menu, QStringLiteral("Se déconnecter"))->trigger();
        SignOutConfirmationDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->findChild<SignOutConfirmationDialog*>()) &&
                    dialog->isVisible());
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_navigator->currentPage()->objectName(),
                                  QStringLiteral("LoginPage"), kWaitMs);
        // Depth 1 shows that the login page replaced the home page instead of covering it, leaving
        // nothing to go back to.
        QCOMPARE(m_navigator->depth(), 1);
        // After sign-out the id is held but empty, which differs from nullopt. A bare QString()
        // inside the optional expresses just that.
        QCOMPARE(sl().get<CurrentUserService>()->userId(), std::optional<QString>(QString()));
    }

    void permissionBadge()
    {
        // Set before the page opens, because the badge is awaited with no further action from the
        // test.
        m_permissionGranted = false;
        openHome();
        InfoBottomBar* bar = m_home->bottomBar();
        QTRY_VERIFY_WITH_TIMEOUT(bar->badgeShown(), kWaitMs);
        QVERIFY(bar->badge()->isVisible());
        QCOMPARE(
            bar->badge()->toolTip(),
            QStringLiteral("Autorisation requise pour activer les mises à jour automatiques."));
        QCOMPARE(
            bar->badge()->findChild<QLabel*>(QStringLiteral("RequiredActionsBadgeText"))->text(),
            QStringLiteral("Mises à jour désactivées"));

        // A click opens the settings; once they close, the permission is checked again.
        QSignalSpy rechecked(bar, &InfoBottomBar::permissionRechecked);
        QTest::mouseClick(bar->badge(), Qt::LeftButton);
        QTRY_COMPARE(m_navigator->depth(), 2);
        QCOMPARE(qobject_cast<TitledPage*>(m_navigator->currentPage())->title(),
                 QStringLiteral("Paramètres"));
        // Changed while the settings are still open, so the check made after they close gets the
        // new answer.
        m_permissionGranted = true;
        m_navigator->pop();
        // The signal marks the end of the new check, so the badge can be read straight afterwards
        // without polling.
        QVERIFY(rechecked.wait(kWaitMs));
        QVERIFY(!bar->badgeShown());
        QVERIFY(!bar->badge()->isVisible());
    }

    void noBadgeWithoutThePermissionsPlugin()
    {
        // Removes the handler that init() installed, so calls on this channel find nobody to
        // answer them.
        BinaryMessenger::instance().setMethodCallHandler(kPermissionsChannel, {});
        openHome();
        // The absence of a badge cannot be polled for, since it is already true at the start. The
        // fixed wait gives the permission check time to end first.
        QTest::qWait(100);
        QVERIFY(!m_home->bottomBar()->badgeShown());
        QVERIFY(!m_home->bottomBar()->badge()->isVisible());
    }

    void hoveredAppBarButtonsKeepTheirIcon()
    {
        AppThemeData::apply(qApp);
        openHome();
        m_window->setPalette(qApp->palette());
        // Above the icon, inside the round: the bar's blue under a light veil, never a white
        // square that hides the white icon.
        const auto checkHovered = [this](QToolButton* button) {
            // Once the page's fade-in has ended.
            if (!QTest::qWaitFor([this]() { return !m_navigator->currentPage()->graphicsEffect(); },
                                 kWaitMs)) {
                // Failure is returned as false because QVERIFY leaves its function with a plain
                // return, which a lambda returning bool does not allow. The callers wrap the
                // result in QVERIFY instead.
                return false;
            }
            // The pointer over it, as the window system reports it.
            QTest::mouseMove(button, button->rect().center());
            if (!button->underMouse()) {
                // The offscreen platform has no pointer: mark the button as under it.
                button->setAttribute(Qt::WA_UnderMouse, true);
            }
            button->repaint();
            // The area is grabbed from the window, not from the button, so the picture includes
            // the bar painted behind it.
            const QRect area(button->mapTo(m_window, QPoint(0, 0)), button->size());
            const QImage shot = m_window->grab(area).toImage();
            // Four pixels below the top edge at mid-width lies above the icon; the next sample,
            // near the corner, lies outside the round.
            const QColor veil = shot.pixelColor(shot.width() / 2, 4);
            const QColor corner = shot.pixelColor(1, 1);
            button->setAttribute(Qt::WA_UnderMouse, false);
            // The picture is saved first, so it exists even when a colour check fails. White has
            // equal blue and red, a difference of 0, and fails; red 20 with blue 120 differs by
            // 100 and passes.
            return saveScreenshot(shot, button->toolTip() + QStringLiteral("_hovered.png")) &&
                   veil.blue() > veil.red() + 60 && corner.blue() > corner.red() + 60;
        };
        QVERIFY(checkHovered(m_home->appBar()->accountMenu()->button()));
        QMenu* menu = openAccountMenu();
        entry(menu, QStringLiteral("Paramètres"))->trigger();
        QTRY_COMPARE(m_navigator->depth(), 2);
        auto* settings = qobject_cast<TitledPage*>(m_navigator->currentPage());
        QVERIFY(settings);
        QVERIFY(checkHovered(settings->backButton()));
    }

    void screenshots()
    {
        // Refused so that the badge appears in the picture of the home page.
        m_permissionGranted = false;
        AppThemeData::apply(qApp);
        openHome();
        m_window->setPalette(qApp->palette());
        QTRY_VERIFY_WITH_TIMEOUT(m_home->bottomBar()->badgeShown(), kWaitMs);
        // Gives the page's fade-in time to finish; the longer wait before the settings picture
        // serves its transition in the same way.
        QTest::qWait(300);
        QVERIFY(saveScreenshot(m_window, QStringLiteral("home_frame.png")));

        // The menu drawn on its own (a pop-up is a window of its own).
        QMenu* menu = openAccountMenu();
        QTest::qWait(100);
        QVERIFY(saveScreenshot(menu, QStringLiteral("home_account_menu.png")));
        entry(menu, QStringLiteral("Paramètres"))->trigger();
        QTRY_COMPARE(m_navigator->depth(), 2);
        QTest::qWait(700);
        QVERIFY(saveScreenshot(m_window, QStringLiteral("settings_route_page.png")));
    }
};

// Supplies main() with an application object and runs the slots. The .moc include below it is
// needed because a class with Q_OBJECT is defined in this .cpp rather than in a header.
QTEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
