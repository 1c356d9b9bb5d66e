/*
 * Drives the connectivity icons of the bottom bar and their dialogs in a real window, against a
 * gateway and a practice server that run inside the test process. initTestCase() sets up what the
 * whole run shares: the temporary working directory, the service container, the two servers and a
 * script that logs the paths it is asked to open. init() then gives each test or data row its own
 * virtual clock, window and heartbeat slots, and cleanup() drops the window. A test feeds
 * heartbeats or scripts the gateway, clicks an icon, then reads the dialog found among the
 * window's visible children. Heartbeat ages move with the virtual clock, while requests, searches
 * and savings run in real time and are waited for.
 */
#include "platform/async/wait_for.h"
#include "platform/storage/preference_store.h"
#include "platform/time/clock.h"
#include "platform/widgets/toast_host.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/file_system_service.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/connectivity/application/heartbeat_controllers.h"
#include "src/features/connectivity/domain/repositories/i_api_server_web_socket_reconnector.h"
#include "src/features/connectivity/presentation/services/connectivity_service.h"
#include "src/features/connectivity/presentation/state/heartbeat_slots.h"
#include "src/features/connectivity/presentation/widgets/connectivity_action_views.h"
#include "src/features/connectivity/presentation/widgets/connectivity_dialogs.h"
#include "src/features/connectivity/presentation/widgets/connectivity_status_icons.h"
#include "src/features/gateway/data/datasources/log_file_listing.h"
#include "src/features/home/presentation/widgets/info_bottom_bar.h"
#include "testing/gateway/fake_gateway.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/practice_server/fake_practice_server.h"
#include "testing/test_config.h"
#include "testing/tls/test_certificates.h"
#include "testing/widgets/plain_text_label.h"
#include "testing/widgets/shown_whole.h"

#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "testing/screenshots.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// A reconnect target whose attempt ends in a given state.
class ScriptedReconnector : public IApiServerWebSocketReconnector {
public:
    explicit ScriptedReconnector(WebSocketReconnectState state)
        : m_state(std::move(state))
    {}
    // Ends without suspending and leaves the state alone, so connectionState() gives the same
    // answer before and after an attempt.
    QCoro::Task<> connect() override
    {
        ++attempts;
        co_return;
    }
    WebSocketReconnectState connectionState() const override { return m_state; }
    // Lets reconnect() check that one click makes exactly one attempt.
    int attempts = 0;

private:
    WebSocketReconnectState m_state;
};

// Records what the desktop was asked to open: one path a line.
QString writeRecordingOpener(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("open"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly)) {
        return {};
    }
    // $0 is the script's own path, so its log lies beside it: "open" writes to "open.log", the
    // name openedPaths() rebuilds. The append keeps earlier openings, and printf '%s\n' writes a
    // path unchanged where echo might interpret a backslash.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.log\"\n");
    // Closed before anything can run it, so the whole text is in the file by then.
    script.close();
    // A newly written file has no execute permission, and without it the script could not be
    // started as a command.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Reads back what the script of writeRecordingOpener() logged, in the order of the openings. The
// script runs as a separate process, so a caller that expects paths has to retry until they
// arrive.
QStringList openedPaths(const QString& opener)
{
    QFile log(opener + QStringLiteral(".log"));
    if (!log.open(QIODevice::ReadOnly)) {
        // The log exists only once something was opened, so a missing file means an empty list.
        return {};
    }
    // The last line ends with a newline too: "a\nb\n" would split into three parts, the last one
    // empty, and skipping it leaves the two paths.
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The lowest widget shown in the dialog's column of lines (its action view included).
const QWidget* lastShownLine(const ConnectivityDialog* dialog)
{
    const QWidget* last = nullptr;
    const auto* scroll = dialog->findChild<QScrollArea*>();
    if (!scroll || !scroll->widget()) {
        // Null when the dialog has no scroll area or the area has no content; the caller checks
        // for it before measuring.
        return nullptr;
    }
    // The search goes through all levels, so a button or an error label inside an action view
    // counts as well as a direct line.
    for (const QWidget* child : scroll->widget()->findChildren<QWidget*>()) {
        // Bottom edges are compared in the coordinates of the scrolled column, since nested
        // widgets have positions relative to different parents. With bottoms at 120, 180 and 180,
        // the first one met at 180 is kept.
        if (child->isVisible() &&
            (!last || child->mapTo(scroll->widget(), QPoint(0, child->height())).y() >
                          last->mapTo(scroll->widget(), QPoint(0, last->height())).y())) {
            last = child;
        }
    }
    return last;
}

// Finds a visible T at any depth below the window, or null. The visibility test skips a dialog
// that is closed but not yet deleted, and as a child is visible only if its ancestors are, the
// window must be shown first.
template <typename T> T* findOpen(QWidget* window)
{
    for (T* widget : window->findChildren<T*>()) {
        if (widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

} // namespace

class TestConnectivityStatusIcons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void iconsFollowTheHeartbeatsWithinFiveSeconds();
    void dialogsShowTheStatusOfTheirOpening();
    void searchAgainFindsTheServer();
    void searchAgainFailures();
    void reconnect_data();
    void reconnect();
    void gatewayLogs();
    void gatewayLogFailures();
    void theLatestLogSaysWhereItIsWhenNothingOpensIt_data();
    void theLatestLogSaysWhereItIsWhenNothingOpensIt();
    void gatewayLogsStopWithTheirDialog();
    void outsideTextShowsAsItIs();
    void dialogsAreAsTallAsTheirContent_data();
    void dialogsAreAsTallAsTheirContent();

private:
    // A failed QVERIFY returns from this helper only: the test is marked as failed, but its next
    // lines still run.
    void shoot(QWidget* widget, const QString& name)
    {
        QVERIFY(saveScreenshot(widget, name + QStringLiteral(".png")));
    }
    // Usable between init() and cleanup() only, as m_bar is null outside them.
    ConnectivityStatusIcons* icons() { return m_bar->statusIcons(); }
    QString iconTitle(ConnectivityStatusIcons::Peer peer)
    {
        return icons()->icon(peer)->info().title;
    }
    // Clicks the icon as a user would and waits until its dialog is visible. The pointer belongs
    // to the window's widget tree, so it must not be used once the dialog has been closed and
    // deleted.
    template <typename Dialog> Dialog* openDialog(ConnectivityStatusIcons::Peer peer)
    {
        QTest::mouseClick(icons()->icon(peer), Qt::LeftButton);
        Dialog* dialog = nullptr;
        // QTRY_VERIFY returns without a value when it fails, which does not compile in a function
        // that returns a pointer. The lambda takes that return; after a timeout the failure is
        // recorded and the dialog stays null.
        [&]() {
            QTRY_VERIFY((dialog = findOpen<Dialog>(m_window.get())) != nullptr);
        }();
        return dialog;
    }

    // Removed from disk when the test object is destroyed. It is also the current directory of the
    // process and holds the opener scripts.
    QTemporaryDir m_workingDir;
    // Shared with the ConnectivityService and the heartbeat controllers of the same test, so that
    // a heartbeat's time and its age come from one clock.
    std::shared_ptr<VirtualClock> m_clock;
    std::shared_ptr<RecordingLogRepository> m_log;
    // Owns the bar, the toast host and any dialog opened in it, through Qt's parent and child
    // links.
    std::unique_ptr<QWidget> m_window;
    // Not owned: a child of m_window, cleared in cleanup() when the window goes.
    InfoBottomBar* m_bar = nullptr;
    // Kept for the whole run, so its scripts and log files outlive a test unless init() clears
    // them.
    std::unique_ptr<FakeGateway> m_gateway;
    std::unique_ptr<FakePracticeServer> m_server;
    // Path of the recording script. Its log has the same path plus ".log", and a test that sets
    // another opener puts this one back.
    QString m_opener;
};

void TestConnectivityStatusIcons::initTestCase()
{
    AppThemeData::apply(qApp);
    QVERIFY(m_workingDir.isValid());
    // The certificate and the config section are written before orvanta::init() runs, so the
    // application finds them in place when it starts.
    QVERIFY(QFile::copy(testTlsCertificatePath(TestTlsIdentity::PinnedGateway),
                        m_workingDir.filePath(QStringLiteral("gateway_certificate.pem"))));
    // From here on, relative paths resolve inside the temporary directory and not where the test
    // was started.
    QVERIFY(QDir::setCurrent(m_workingDir.path()));
    writeConfigSection(QStringLiteral("gateway"),
                       QJsonObject{{QStringLiteral("address"), QStringLiteral("127.0.0.1")}});
    orvanta::waitFor(orvanta::init());
    m_log = std::make_shared<RecordingLogRepository>();
    // Registered after init(), so that later lookups of the log repository get the recorder whose
    // messages the tests read.
    sl().registerSingleton<ILogRepository>(m_log);
    m_gateway = std::make_unique<FakeGateway>();
    QVERIFY(m_gateway->listen());
    m_server = std::make_unique<FakePracticeServer>();
    QVERIFY(m_server->listen());
    m_opener = writeRecordingOpener(m_workingDir);
    FileSystemService::setOpenCommandForTesting(m_opener);
}

// Runs before each test and before each row of a data-driven one, so rows don't see each other's
// heartbeats or window.
void TestConnectivityStatusIcons::init()
{
    // Starts at the real time and then moves only when a test advances it, which makes ages exact
    // to the millisecond.
    m_clock = std::make_shared<VirtualClock>(QDateTime::currentMSecsSinceEpoch());
    // The slots are shared through heartbeatSlots() and outlive a window; left as they were, the
    // icons would start with the heartbeats of the test before.
    resetHeartbeatSlotsForTesting();
    // The clock is captured by copy of the shared pointer, so the service keeps the clock of this
    // test even after m_clock is replaced. Registering comes before the bar is built, so what the
    // bar looks up belongs to this test.
    sl().registerLazySingleton<ConnectivityService>(
        [clock = m_clock]() { return std::make_shared<ConnectivityService>(clock); });
    // A new object for each test: the row "no server address" of reconnect() sets no address and
    // expects to find none.
    sl().registerLazySingleton<ApiServerConfig>(
        []() { return std::make_shared<ApiServerConfig>(); });
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 560);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes all spare height and pushes the bar to the bottom edge.
    layout->addStretch(1);
    m_bar = new InfoBottomBar(m_window.get());
    layout->addWidget(m_bar);
    // The window owns it as its parent; searchAgainFindsTheServer() finds it again among the
    // window's children.
    new ToastHost(m_window.get());
    m_window->show();
    // Clicks and visibility checks need a window that is really on screen, so the test waits for
    // that and stops here if it never comes.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(icons());
    m_gateway->clearScripts();
    m_gateway->clearLogFiles();
    m_log->clear();
    // Only the log goes, the script stays, so openedPaths() starts empty in each test.
    QFile::remove(m_opener + QStringLiteral(".log"));
}

void TestConnectivityStatusIcons::cleanup()
{
    // Deletes the bar and any dialog a failed test left open, as cleanup() runs after a failure
    // too. The bare pointer to the bar is cleared next so that it does not dangle.
    m_window.reset();
    m_bar = nullptr;
}

void TestConnectivityStatusIcons::iconsFollowTheHeartbeatsWithinFiveSeconds()
{
    // Never seen: red, the tooltip is the title alone.
    QCOMPARE(iconTitle(ConnectivityStatusIcons::ApiServer),
             QStringLiteral("Serveur non joignable"));
    QCOMPARE(iconTitle(ConnectivityStatusIcons::WebSocket),
             QStringLiteral("WebSocket non connecté"));
    QCOMPARE(iconTitle(ConnectivityStatusIcons::AccessPoint),
             QStringLiteral("Point d'accès non détecté"));
    QCOMPARE(iconTitle(ConnectivityStatusIcons::Gateway), QStringLiteral("Appareil non détecté"));
    QCOMPARE(icons()->icon(ConnectivityStatusIcons::ApiServer)->toolTip(),
             QStringLiteral("Serveur non joignable"));
    QCOMPARE(icons()->icon(ConnectivityStatusIcons::ApiServer)->info().color,
             ConnectivityService::kNeverSeenColor);
    shoot(m_bar, QStringLiteral("bottom_bar_never_seen"));

    // Each heartbeat shows at once.
    const auto heartbeats = heartbeatSlots();
    ApiServerHeartbeatController(m_clock).setHeartbeatStatus(*heartbeats,
                                                             QStringLiteral("192.168.1.20"));
    ApiServerWebSocketHeartbeatController(m_clock).setHeartbeatStatus(
        *heartbeats, QStringLiteral("192.168.1.20"));
    // This slot is filled directly, without a controller, so the time has to be taken from the
    // virtual clock here for the age to be right.
    heartbeats->accessPointHeartbeatProvider->replace(
        AccessPointHeartbeatStatus{QStringLiteral("192.168.50.1"), m_clock->now()});
    GatewayHeartbeatController(m_clock).setHeartbeatStatus(
        GatewayInfoEntity{QStringLiteral("EOS R6"), QStringLiteral(" GW-1 ")}, *heartbeats);
    // Read with no wait in between: the icons must already follow the slots before control returns
    // to the event loop.
    QCOMPARE(icons()->icon(ConnectivityStatusIcons::ApiServer)->toolTip(),
             QStringLiteral("Connecté au serveur\n192.168.1.20"));
    QCOMPARE(iconTitle(ConnectivityStatusIcons::WebSocket), QStringLiteral("WebSocket connecté"));
    QCOMPARE(icons()->icon(ConnectivityStatusIcons::AccessPoint)->toolTip(),
             QStringLiteral("Connecté au point d'accès\n192.168.50.1"));
    QCOMPARE(icons()->icon(ConnectivityStatusIcons::Gateway)->toolTip(),
             QStringLiteral("Connecté à l'appareil\nEOS R6"));
    QCOMPARE(icons()->icon(ConnectivityStatusIcons::Gateway)->info().color,
             ConnectivityService::kConnectedColor);
    shoot(m_bar, QStringLiteral("bottom_bar_connected"));

    // Nothing renews them: at the 5 s re-renderings they stay green up to 15 s old included ...
    const int renders = icons()->renderCount();
    m_clock->advanceMs(15'000);
    QVERIFY(icons()->renderCount() >= renders + 3);
    // The heartbeat is exactly 15,000 ms old here, the last age that still counts as connected.
    QCOMPARE(iconTitle(ConnectivityStatusIcons::ApiServer), QStringLiteral("Connecté au serveur"));
    // ... and are orange at the next one, 5 s later at the latest.
    ApiServerWebSocketHeartbeatController(m_clock).setHeartbeatStatus(
        *heartbeats, QStringLiteral("192.168.1.20"));
    // At 20 s the server's heartbeat is 20 s old and lost, while the WebSocket's, renewed at 15 s,
    // is 5 s old and stays connected. This shows that each icon ages by its own slot.
    m_clock->advanceMs(5'000);
    QCOMPARE(iconTitle(ConnectivityStatusIcons::ApiServer), QStringLiteral("Serveur déconnecté"));
    QCOMPARE(icons()->icon(ConnectivityStatusIcons::ApiServer)->toolTip(),
             QStringLiteral("Serveur déconnecté\n(vu il y a moins d'une minute)"));
    QCOMPARE(icons()->icon(ConnectivityStatusIcons::ApiServer)->info().color,
             ConnectivityService::kLostColor);
    QCOMPARE(iconTitle(ConnectivityStatusIcons::WebSocket), QStringLiteral("WebSocket connecté"));
    QCOMPARE(iconTitle(ConnectivityStatusIcons::AccessPoint),
             QStringLiteral("Point d'accès déconnecté"));
    QCOMPARE(iconTitle(ConnectivityStatusIcons::Gateway), QStringLiteral("Appareil déconnecté"));
    shoot(m_bar, QStringLiteral("bottom_bar_lost"));

    // A hidden row is not drawn again by its timer.
    icons()->hide();
    const int hiddenRenders = icons()->renderCount();
    // Four 5 s steps pass, and none of them may add a rendering while the row is hidden.
    m_clock->advanceMs(20'000);
    QCOMPARE(icons()->renderCount(), hiddenRenders);
    // Showing the row must bring it up to date without waiting for the next step: the last pong is
    // now 25 s old, so the title read right after is the disconnected one.
    icons()->show();
    QCOMPARE(iconTitle(ConnectivityStatusIcons::WebSocket), QStringLiteral("WebSocket déconnecté"));
}

void TestConnectivityStatusIcons::dialogsShowTheStatusOfTheirOpening()
{
    const auto heartbeats = heartbeatSlots();
    sl().get<ApiServerConfig>()->setServerIp(QStringLiteral("192.168.1.20"));
    ApiServerHeartbeatController(m_clock).setHeartbeatStatus(*heartbeats,
                                                             QStringLiteral("192.168.1.20"));
    GatewayHeartbeatController(m_clock).setHeartbeatStatus(
        GatewayInfoEntity{std::nullopt, QStringLiteral("  GW-1  ")}, *heartbeats);
    // The clock stands still between the heartbeats and this line, so this is exactly the time the
    // dialog has to print.
    const QString at = m_clock->now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));

    auto* server =
        openDialog<ConnectivityApiServerDialogWidget>(ConnectivityStatusIcons::ApiServer);
    const QStringList serverLines{QStringLiteral("Dernier signal"),
                                  QStringLiteral("État : Connecté au serveur"),
                                  QStringLiteral("Adresse IP : 192.168.1.20"),
                                  QStringLiteral("Dernière réponse : ") + at +
                                      QStringLiteral(" (il y a moins d'une minute)"),
                                  QStringLiteral("Config"),
                                  QStringLiteral("IP du serveur : 192.168.1.20")};
    QCOMPARE(server->lineTexts(), serverLines);
    shoot(m_window.get(), QStringLiteral("dialog_server"));
    // The peer stops answering: the open dialog keeps what it showed.
    m_clock->advanceMs(60'000);
    QCOMPARE(server->lineTexts(), serverLines);
    QTest::mouseClick(server->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!findOpen<ConnectivityApiServerDialogWidget>(m_window.get()));

    // No pong was ever recorded, so state, address and time are unknown; the configured address
    // still shows because it comes from ApiServerConfig and not from a heartbeat.
    auto* webSocket =
        openDialog<ConnectivityApiServerWebSocketDialogWidget>(ConnectivityStatusIcons::WebSocket);
    QCOMPARE(webSocket->lineTexts(),
             QStringList({QStringLiteral("Dernier pong"),
                          QStringLiteral("État : WebSocket non connecté"),
                          QStringLiteral("Adresse IP : Inconnue"),
                          QStringLiteral("Dernière réponse : Inconnue"), QStringLiteral("Config"),
                          QStringLiteral("IP du serveur : 192.168.1.20")}));
    shoot(m_window.get(), QStringLiteral("dialog_websocket"));
    webSocket->reject();

    auto* accessPoint =
        openDialog<ConnectivityAccessPointDialogWidget>(ConnectivityStatusIcons::AccessPoint);
    QCOMPARE(accessPoint->lineTexts(),
             QStringList({QStringLiteral("Dernier signal"),
                          QStringLiteral("État : Point d'accès non détecté"),
                          QStringLiteral("Adresse IP : Inconnue"),
                          QStringLiteral("Dernière réponse : Inconnue")}));
    shoot(m_window.get(), QStringLiteral("dialog_access_point"));
    accessPoint->reject();

    // The gateway's heartbeat dates from before the 60 s step, so it is lost and not "never seen".
    // The missing camera name reads "Inconnu", and "  GW-1  " loses its outer spaces.
    auto* gateway = openDialog<ConnectivityGatewayDialogWidget>(ConnectivityStatusIcons::Gateway);
    const QStringList gatewayLines = gateway->lineTexts();
    // The first four lines are fixed text. The fifth holds a time, so only its ending is compared
    // below: at 60 s the wording has moved from less than a minute to about one.
    QCOMPARE(gatewayLines.mid(0, 4), QStringList({QStringLiteral("Last heartbeat"),
                                                  QStringLiteral("État : Appareil déconnecté"),
                                                  QStringLiteral("Nom de la caméra : Inconnu"),
                                                  QStringLiteral("Nom de la passerelle : GW-1")}));
    QVERIFY(gatewayLines.at(4).endsWith(QStringLiteral(" (il y a environ une minute)")));
    shoot(m_window.get(), QStringLiteral("dialog_gateway"));
    gateway->reject();
}

void TestConnectivityStatusIcons::searchAgainFindsTheServer()
{
    // An address other than the one to be found, so that the final check can only pass if the
    // search replaced it.
    sl().get<ApiServerConfig>()->setServerIp(QStringLiteral("10.9.9.9"));
    // The cached addresses are stored as the text of a JSON array. The one given here is loopback,
    // where the practice server started in initTestCase() can answer.
    orvanta::waitFor(sl().get<PreferenceStore>()->setString(
        QStringLiteral("server_discovery.cached_ips"), QStringLiteral("[\"127.0.0.1\"]")));
    auto* dialog =
        openDialog<ConnectivityApiServerDialogWidget>(ConnectivityStatusIcons::ApiServer);
    auto* search = dialog->findChild<ConnectivityApiServerSearchServerWidget*>();
    QVERIFY(search);
    QTest::mouseClick(search->button(), Qt::LeftButton);
    // Success closes the dialog by itself, so the result is told by a toast in the window.
    QTRY_VERIFY(!findOpen<ConnectivityApiServerDialogWidget>(m_window.get()));
    QCOMPARE(sl().get<ApiServerConfig>()->serverIp(), std::optional<QString>("127.0.0.1"));
    auto* toast = m_window->findChild<ToastHost*>();
    QVERIFY(toast);
    QTRY_VERIFY(toast->findChildren<QLabel*>().size() > 0);
    bool shown = false;
    // The toast host may hold several labels, so one with the expected text is enough.
    for (QLabel* label : toast->findChildren<QLabel*>()) {
        shown = shown || label->text() == QStringLiteral("Serveur trouvé : 127.0.0.1");
    }
    QVERIFY(shown);
    shoot(m_window.get(), QStringLiteral("search_again_found"));
}

void TestConnectivityStatusIcons::searchAgainFailures()
{
    // Nothing cached and no network but loopback: no server is found.
    sl().get<ApiServerConfig>()->setServerIp(QStringLiteral("10.9.9.9"));
    orvanta::waitFor(sl().get<PreferenceStore>()->setString(
        QStringLiteral("server_discovery.cached_ips"), QStringLiteral("[]")));
    auto* dialog =
        openDialog<ConnectivityApiServerDialogWidget>(ConnectivityStatusIcons::ApiServer);
    auto* search = dialog->findChild<ConnectivityApiServerSearchServerWidget*>();
    QTest::mouseClick(search->button(), Qt::LeftButton);
    // Checked right after the click, before the event loop runs again: the button has to be busy
    // and disabled at once, so that a second click cannot start another search.
    QVERIFY(search->button()->isRunning());
    QVERIFY(!search->button()->isEnabled());
    // The search has to run through to its end in real time before it gives up, hence a limit far
    // above the default 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(!search->button()->isRunning(), 60000);
    QCOMPARE(search->errorText(), std::optional<QString>("Server IP could not be found"));
    QVERIFY(dialog->isVisible());
    // A failed search leaves both the dialog open and the configured address untouched.
    QCOMPARE(sl().get<ApiServerConfig>()->serverIp(), std::optional<QString>("10.9.9.9"));
    QVERIFY(m_log->messages().contains(
        QStringLiteral("An error occurred discovering the server IP address")));
    shoot(m_window.get(), QStringLiteral("search_again_failed"));
    dialog->reject();
}

// "target" picks the channel: 0 for none, 1 for one that ends in an error, 2 for one that
// connects. An empty "expected" means success, where the dialog closes and shows no message.
void TestConnectivityStatusIcons::reconnect_data()
{
    QTest::addColumn<bool>("withAddress");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no server address")
        << false << 0 << QStringLiteral("Aucune adresse IP de serveur configurée");
    QTest::newRow("no channel") << true << 0 << QStringLiteral("Échec de la reconnexion");
    QTest::newRow("channel in error") << true << 1 << QStringLiteral("Connexion refusée");
    QTest::newRow("channel connects") << true << 2 << QString();
}

void TestConnectivityStatusIcons::reconnect()
{
    QFETCH(bool, withAddress);
    QFETCH(int, target);
    QFETCH(QString, expected);
    if (withAddress) {
        sl().get<ApiServerConfig>()->setServerIp(QStringLiteral("127.0.0.1"));
    }
    std::shared_ptr<ScriptedReconnector> reconnector;
    if (target > 0) {
        // Both cases run the same attempt and differ only in the state read after it: the error
        // text of target 1 is what the dialog must show word for word.
        reconnector = std::make_shared<ScriptedReconnector>(
            target == 2 ? WebSocketReconnectState{true, std::nullopt}
                        : WebSocketReconnectState{false, QStringLiteral("Connexion refusée")});
        sl().registerSingleton<IApiServerWebSocketReconnector>(reconnector);
    } else {
        // No channel at all: neither a reconnect target nor the WebSocket service.
        if (sl().isRegistered<IApiServerWebSocketReconnector>()) {
            sl().unregister<IApiServerWebSocketReconnector>();
        }
        if (sl().isRegistered<ApiServerWebSocketService>()) {
            sl().unregister<ApiServerWebSocketService>();
        }
    }
    auto* dialog =
        openDialog<ConnectivityApiServerWebSocketDialogWidget>(ConnectivityStatusIcons::WebSocket);
    auto* view = dialog->findChild<ConnectivityApiServerWebSocketReconnectWidget*>();
    QTest::mouseClick(view->button(), Qt::LeftButton);
    // A successful row has no message to read. It waits for the dialog to go and returns, since
    // "view" is not to be used after that.
    if (expected.isEmpty()) {
        QTRY_VERIFY(!findOpen<ConnectivityApiServerWebSocketDialogWidget>(m_window.get()));
        QCOMPARE(reconnector->attempts, 1);
        return;
    }
    QTRY_VERIFY(!view->button()->isRunning());
    QCOMPARE(view->errorText(), std::optional<QString>(expected));
    // The message is logged only when no address is configured: of the three failing rows, "no
    // server address" expects it, while "no channel" and "channel in error" expect it to be
    // absent.
    QCOMPARE(m_log->messages().contains(QStringLiteral("An error occurred reconnecting WebSocket")),
             !withAddress);
    if (target == 1) {
        shoot(m_window.get(), QStringLiteral("reconnect_failed"));
    }
    dialog->reject();
}

void TestConnectivityStatusIcons::gatewayLogs()
{
    // The dates do not follow the order of adding: gateway-2 is the latest (2 December) and
    // gateway-3, added last, the oldest (30 November). A choice by position would thus pick the
    // wrong file.
    const QDateTime day(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
    m_gateway->addLogFile({QStringLiteral("gateway-1.log"), QStringLiteral("un"), day});
    // The name points outside the folder. The file has to be saved as gateway-2.log inside it, and
    // the accent shows whether the content keeps its UTF-8 encoding.
    m_gateway->addLogFile(
        {QStringLiteral("../gateway-2.log"), QStringLiteral("deux é"), day.addDays(1)});
    m_gateway->addLogFile(
        {QStringLiteral("gateway-3.log"), QStringLiteral("trois"), day.addDays(-1)});
    auto* dialog = openDialog<ConnectivityGatewayDialogWidget>(ConnectivityStatusIcons::Gateway);
    auto* logs = dialog->findChild<ConnectivityGatewayLogsWidget*>();
    const QDir folder(ConnectivityGatewayLogsWidget::temporaryFolder());
    // Masking keeps the two read permissions of group and others; nothing may remain, so other
    // users cannot read the logs in a shared temporary directory.
    QCOMPARE(QFile(folder.path()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());

    // All three, in the order received, 500 ms after each.
    QElapsedTimer elapsed;
    elapsed.start();
    QTest::mouseClick(logs->allButton(), Qt::LeftButton);
    QVERIFY(logs->allButton()->isRunning());
    // The other button works meanwhile.
    QVERIFY(logs->latestButton()->isEnabled());
    shoot(m_window.get(), QStringLiteral("gateway_logs_running"));
    QTRY_VERIFY_WITH_TIMEOUT(!logs->allButton()->isRunning(), 10000);
    // Three files with 500 ms after each make at least 1,500 ms, the wait after the last one
    // included.
    QVERIFY(elapsed.elapsed() >= 1500);
    QVERIFY(!logs->errorText());
    QCOMPARE(
        logs->savedText(),
        std::optional<QString>(QStringLiteral("3 fichiers de log enregistrés dans le dossier ") +
                               QDir::toNativeSeparators(folder.path())));
    QTRY_COMPARE(openedPaths(m_opener),
                 QStringList({folder.filePath("gateway-1.log"), folder.filePath("gateway-2.log"),
                              folder.filePath("gateway-3.log")}));
    QFile second(folder.filePath(QStringLiteral("gateway-2.log")));
    QVERIFY(second.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(second.readAll()), QStringLiteral("deux é"));
    // Looks in the parent folder, where "../gateway-2.log" would have landed had the name been
    // used as received.
    QVERIFY(
        !QFile::exists(QFileInfo(folder.path()).dir().filePath(QStringLiteral("gateway-2.log"))));

    // The latest one alone, without a wait.
    QFile::remove(m_opener + QStringLiteral(".log"));
    QTest::mouseClick(logs->latestButton(), Qt::LeftButton);
    QTRY_VERIFY(!logs->latestButton()->isRunning());
    // The opener runs detached: its record comes a moment later.
    QTRY_COMPARE(openedPaths(m_opener), QStringList({folder.filePath("gateway-2.log")}));
    dialog->reject();
}

void TestConnectivityStatusIcons::gatewayLogFailures()
{
    auto* dialog = openDialog<ConnectivityGatewayDialogWidget>(ConnectivityStatusIcons::Gateway);
    auto* logs = dialog->findChild<ConnectivityGatewayLogsWidget*>();
    // init() removed all log files, so the gateway's list is empty: this is an answer with nothing
    // in it, reported with its own message.
    QTest::mouseClick(logs->allButton(), Qt::LeftButton);
    QTRY_VERIFY(!logs->allButton()->isRunning());
    QCOMPARE(logs->errorText(), std::optional<QString>("Aucun fichier de log trouvé"));

    // The gateway answers here, but with an HTTP error; further down it closes the connection
    // without an answer. Both have to end in a message with the prefix of the button that was
    // clicked.
    m_gateway->script(QStringLiteral("/logs/latest"),
                      FakeGateway::errorAnswer(500, QStringLiteral("Disque plein")));
    QTest::mouseClick(logs->latestButton(), Qt::LeftButton);
    QTRY_VERIFY(!logs->latestButton()->isRunning());
    // The text is optional, so its presence is checked before the next lines dereference it.
    QVERIFY(logs->errorText());
    QVERIFY2(logs->errorText()->startsWith(
                 QStringLiteral("Erreur lors de la récupération du dernier log : ")),
             qPrintable(*logs->errorText()));
    shoot(m_window.get(), QStringLiteral("gateway_logs_failed"));

    m_gateway->script(QStringLiteral("/logs"), FakeHttpAnswer{.closeWithoutAnswer = true});
    QTest::mouseClick(logs->allButton(), Qt::LeftButton);
    QTRY_VERIFY(!logs->allButton()->isRunning());
    QVERIFY(logs->errorText()->startsWith(
        QStringLiteral("Erreur lors de la récupération de tous les logs : ")));

    // A listing no gateway keeps is refused before a file of it is written or opened.
    m_gateway->script(QStringLiteral("/logs"),
                      FakeHttpAnswer::bytes(200, FakeGateway::logListing(kMaxLogFiles + 1),
                                            QStringLiteral("application/json")));
    QTest::mouseClick(logs->allButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!logs->allButton()->isRunning(), 60'000);
    QCOMPARE(logs->errorText(),
             std::optional<QString>("Erreur lors de la récupération de tous les logs : La "
                                    "passerelle annonce plus de 100000 fichiers de log ; la liste "
                                    "n'a pas été lue"));
    // None of the failures above may have opened anything, as the log was removed in init().
    QVERIFY(openedPaths(m_opener).isEmpty());
    shoot(m_window.get(), QStringLiteral("gateway_logs_refused"));
    dialog->reject();
}

// "opener" is the script's body after its first line, and "told" says whether the user must be
// shown where the file is.
void TestConnectivityStatusIcons::theLatestLogSaysWhereItIsWhenNothingOpensIt_data()
{
    QTest::addColumn<QByteArray>("opener");
    QTest::addColumn<bool>("told");
    // As the desktop's opener ends when it finds no program for the file.
    QTest::newRow("no program opens it")
        << QByteArray("echo \"no method available for opening '$1'\" >&2\nexit 3\n") << true;
    // As the opener of a desktop that runs the program itself, until the user closes it.
    QTest::newRow("the program stays open") << QByteArray("exec sleep 60\n") << false;
}

void TestConnectivityStatusIcons::theLatestLogSaysWhereItIsWhenNothingOpensIt()
{
    QFETCH(QByteArray, opener);
    QFETCH(bool, told);
    // Each row has a file name of its own: the script ends up without write permission, so a
    // second row could fail to open the same file for writing.
    const QString openerPath = m_workingDir.filePath(told ? QStringLiteral("failing-opener")
                                                          : QStringLiteral("staying-opener"));
    QFile script(openerPath);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + opener);
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    FileSystemService::setOpenCommandForTesting(openerPath);
    // Runs on every way out, a failed check included; otherwise later tests would use this row's
    // script and record no openings.
    const auto restoreOpener =
        qScopeGuard([this]() { FileSystemService::setOpenCommandForTesting(m_opener); });
    const QDateTime day(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
    m_gateway->addLogFile({QStringLiteral("gateway-9.log"), QStringLiteral("neuf"), day});
    auto* dialog = openDialog<ConnectivityGatewayDialogWidget>(ConnectivityStatusIcons::Gateway);
    auto* logs = dialog->findChild<ConnectivityGatewayLogsWidget*>();
    QTest::mouseClick(logs->latestButton(), Qt::LeftButton);
    QVERIFY(logs->latestButton()->isRunning());
    // The limit of 20 s is well below the 60 s of the staying program, so the row fails if the
    // button waits for that program to end.
    QTRY_VERIFY_WITH_TIMEOUT(!logs->latestButton()->isRunning(), 20000);
    const QString folder = ConnectivityGatewayLogsWidget::temporaryFolder();
    // Saving does not depend on opening: the file must be there in both rows, or the message would
    // point to nothing.
    QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("gateway-9.log"))));
    if (told) {
        QCOMPARE(logs->errorText(),
                 std::optional<QString>(
                     QStringLiteral("Erreur lors de l'ouverture du fichier (gateway-9.log): "
                                    "aucune application n'a pu l'ouvrir, il est enregistré dans "
                                    "le dossier ") +
                     QDir::toNativeSeparators(folder)));
        shoot(m_window.get(), QStringLiteral("gateway_latest_log_not_opened"));
    } else {
        // A program that is still running counts as having opened the file, so no error may show.
        QCOMPARE(logs->errorText(), std::nullopt);
    }
    dialog->reject();
}

// Closing the dialog ends the saving of a long listing: nothing is saved nor opened after it.
void TestConnectivityStatusIcons::gatewayLogsStopWithTheirDialog()
{
    // Below the limit of 100000 that gatewayLogFailures() exceeds, so the listing is accepted, yet
    // long enough for the dialog to be closed midway.
    constexpr int kFiles = 50'000;
    QDir folder(ConnectivityGatewayLogsWidget::temporaryFolder());
    // Hidden files are removed as well, since a plain listing of files would leave them out.
    const auto clearFolder = [&folder]() {
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
            folder.remove(name);
        }
    };
    // Earlier tests leave their logs in this folder, gateway-9.log for example. With one of them
    // present, the wait for the first saved file would end at once.
    clearFolder();
    // 50,000 possible files are not left behind, even when a check fails and returns early.
    const auto cleanFolder = qScopeGuard(clearFolder);
    const auto savedLogs = [&folder]() {
        return folder.entryList({QStringLiteral("gateway-*.log")}, QDir::Files).size();
    };
    m_gateway->script(QStringLiteral("/logs"),
                      FakeHttpAnswer::bytes(200, FakeGateway::logListing(kFiles),
                                            QStringLiteral("application/json")));
    auto* dialog = openDialog<ConnectivityGatewayDialogWidget>(ConnectivityStatusIcons::Gateway);
    auto* logs = dialog->findChild<ConnectivityGatewayLogsWidget*>();
    QSignalSpy allFinished(logs, &ConnectivityGatewayLogsWidget::allFinished);
    QTest::mouseClick(logs->allButton(), Qt::LeftButton);
    // Waits until the first file is on disk, so that the dialog is closed during the saving and
    // not before it.
    QTRY_VERIFY_WITH_TIMEOUT(savedLogs() > 0, 120'000);
    // While it saves, the dialog says where to.
    const std::optional<QString> whileSaving = logs->savedText();
    shoot(m_window.get(), QStringLiteral("gateway_logs_saving"));
    dialog->reject();
    // Counted straight after the closing, with no event loop run in between: this is the number
    // that must not grow any more.
    const qsizetype atClose = savedLogs();

    // What was under way beside the window ends, and nothing follows it: the fetch itself ends
    // without opening a file.
    const QPointer<ConnectivityGatewayLogsWidget> logsAlive(logs);
    // Either end is accepted: the widget was deleted with its dialog, or it lived on and reported
    // the end of its work once.
    QTRY_VERIFY_WITH_TIMEOUT(!logsAlive || allFinished.size() == 1, 120'000);
    // Work still running in the thread pool could write a file after the count, so the pool has to
    // be idle before the comparison.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(120'000));
    QCOMPARE(savedLogs(), atClose);
    // Shows that the closing really came midway; with all files saved by then, the equality above
    // would prove nothing.
    QVERIFY(atClose < kFiles);
    QVERIFY(openedPaths(m_opener).isEmpty());
    QVERIFY(whileSaving);
    QVERIFY2(whileSaving->startsWith(
                 QStringLiteral("Enregistrement des fichiers de log dans le dossier ") +
                 QDir::toNativeSeparators(folder.path()) + QStringLiteral(" : ")),
             qPrintable(*whileSaving));
    QVERIFY2(whileSaving->endsWith(QStringLiteral(" sur 50000")), qPrintable(*whileSaving));
}

// Names and messages from the gateway are shown character for character, never as markup.
void TestConnectivityStatusIcons::outsideTextShowsAsItIs()
{
    // The same markup is used as camera name and as gateway name, which is why two labels with it
    // are expected below.
    GatewayHeartbeatController(m_clock).setHeartbeatStatus(
        GatewayInfoEntity{kMarkupText, kMarkupText}, *heartbeatSlots());
    auto* dialog = openDialog<ConnectivityGatewayDialogWidget>(ConnectivityStatusIcons::Gateway);
    int outsideLines = 0;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text().contains(kMarkupText)) {
            ++outsideLines;
            QVERIFY2(showsAsPlainText(label), qPrintable(label->text()));
        }
    }
    // Guards the loop above: if no label held the text, not one check in it would run and the test
    // would pass for nothing.
    QCOMPARE(outsideLines, 2);

    auto* logs = dialog->findChild<ConnectivityGatewayLogsWidget*>();
    // A log whose name cannot be written: the message quotes the gateway's name for it.
    m_gateway->script(
        QStringLiteral("/logs/latest"),
        FakeHttpAnswer::json(200, QVariantMap{{"fileName", kMarkupText + "/.."},
                                              {"content", "x"},
                                              {"lastModified", "2026-12-01T10:00:00Z"}}));
    QTest::mouseClick(logs->latestButton(), Qt::LeftButton);
    QTRY_VERIFY(!logs->latestButton()->isRunning());
    // Found by its object name, since the action view may hold other labels.
    auto* error = logs->findChild<QLabel*>(QStringLiteral("ConnectivityActionError"));
    QVERIFY(error);
    QVERIFY2(error->text().contains(kMarkupText), qPrintable(error->text()));
    QVERIFY(showsAsPlainText(error));
    shoot(m_window.get(), QStringLiteral("dialog_gateway_markup"));
    dialog->reject();
}

void TestConnectivityStatusIcons::dialogsAreAsTallAsTheirContent_data()
{
    QTest::addColumn<int>("peer");
    QTest::addColumn<QSize>("windowSize");
    // Four peers in two window sizes give eight rows, named like "access point 640x360". The peer
    // travels as an int and is cast back in the test.
    const QList<QPair<const char*, ConnectivityStatusIcons::Peer>> peers{
        {"server", ConnectivityStatusIcons::ApiServer},
        {"websocket", ConnectivityStatusIcons::WebSocket},
        {"access point", ConnectivityStatusIcons::AccessPoint},
        {"gateway", ConnectivityStatusIcons::Gateway}};
    for (const auto& [name, peer] : peers) {
        for (const QSize size : {QSize(1280, 720), QSize(640, 360)}) {
            QTest::addRow("%s %dx%d", name, size.width(), size.height())
                << static_cast<int>(peer) << size;
        }
    }
}

// "Fermer" comes right under the last line or action, with the card's usual spacing between,
// and the whole dialog shows inside the window, its lines scrolling when the window is short.
void TestConnectivityStatusIcons::dialogsAreAsTallAsTheirContent()
{
    QFETCH(int, peer);
    QFETCH(QSize, windowSize);
    // Resized before the dialog opens, so that it is laid out for this size from the start.
    m_window->resize(windowSize);
    sl().get<ApiServerConfig>()->setServerIp(QStringLiteral("192.168.1.20"));
    const auto which = static_cast<ConnectivityStatusIcons::Peer>(peer);
    QTest::mouseClick(icons()->icon(which), Qt::LeftButton);
    ConnectivityDialog* dialog = nullptr;
    // Looks for the base class, because the row decides which of the four dialogs opens.
    QTRY_VERIFY((dialog = findOpen<ConnectivityDialog>(m_window.get())) != nullptr);
    // Lets pending layout events run, so that the positions measured below are the final ones.
    QCoreApplication::processEvents();
    shoot(m_window.get(), QStringLiteral("dialog_fit_") +
                              QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    const QWidget* card = dialog->card();
    const QWidget* last = lastShownLine(dialog);
    QVERIFY(last);
    const QList<const QWidget*> parts{dialog->closeButton(), card};
    // The button and the card must be whole in any case, even when the lines scroll; only the last
    // line may then be out of sight.
    QVERIFY2(notShownWhole(parts).isEmpty(), qPrintable(notShownWhole(parts)));
    const auto* scroll = dialog->findChild<QScrollArea*>();
    // A scroll bar with a maximum above 0 means that the column is taller than the area that shows
    // it.
    const bool scrolls = scroll->verticalScrollBar()->maximum() > 0;
    if (!scrolls) {
        QVERIFY2(notShownWhole(last).isEmpty(), qPrintable(notShownWhole(last)));
        // Both edges are measured in the card's coordinates, so their difference is the gap
        // itself. A last line ending at 300 with the button at 316 gives 16 and passes; a button
        // at 321 gives 21 and fails.
        const int lastBottom = last->mapTo(card, QPoint(0, last->height())).y();
        const int closeTop = dialog->closeButton()->mapTo(card, QPoint(0, 0)).y();
        // The card's spacing of 16 px and a few more at most.
        QVERIFY2(closeTop - lastBottom <= 20,
                 qPrintable(QStringLiteral("%1 px between the last line and \"Fermer\"")
                                .arg(closeTop - lastBottom)));
    } else {
        // The window is too short for the lines: they take all the card leaves them.
        QVERIFY(windowSize.height() < 720);
        // For a dialog 360 px high, the card has to be at least 360 - 48 - 2 = 310 px high.
        QVERIFY(card->height() >= dialog->height() - 2 * 24 - 2);
    }
    dialog->reject();
}

QTEST_MAIN(TestConnectivityStatusIcons)
#include "tst_connectivity_status_icons_xvfb.moc"
