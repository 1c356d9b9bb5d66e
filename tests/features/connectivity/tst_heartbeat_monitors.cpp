/*
 * Tests the heartbeat monitors end to end: a sync manager checks a server or access point, a
 * controller stamps the result into a HeartbeatSlots slot, and ConnectivityService turns the
 * slot's status into freshness and display text. Time comes from a shared VirtualClock, so a
 * status ages only when a test moves the clock on. The server side is a practice server on
 * loopback; the access point side runs either a recording script or the real ping. Factories and
 * addresses must be set before a monitor is created, because it begins its first check without the
 * clock being moved.
 */
#include "platform/async/wait_for.h"
#include "platform/http/http_client.h"
#include "platform/time/clock.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/device_id_service.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/data/datasources/api_server_remote_data_source_impl.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/connectivity/application/access_point_check_heartbeat_application_service.h"
#include "src/features/connectivity/application/api_server_check_heartbeat_application_service.h"
#include "src/features/connectivity/application/heartbeat_controllers.h"
#include "src/features/connectivity/data/config/access_point_address.h"
#include "src/features/connectivity/data/repositories/access_point_repository_impl.h"
#include "src/features/connectivity/domain/usecases/is_reachable_use_case.h"
#include "src/features/connectivity/presentation/access_point_sync_manager.h"
#include "src/features/connectivity/presentation/api_server_sync_manager.h"
#include "src/features/connectivity/presentation/services/connectivity_service.h"
#include "src/features/connectivity/presentation/state/heartbeat_slots.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "testing/practice_server/fake_practice_server.h"
#include "testing/private_test_network.h"
#include "testing/test_config.h"
#include "tests/features/api_server/api_server_test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Writes the address as given, valid or not; it is turned down only when
// AccessPointAddress::configured() reads it back. Tests call this before creating the monitor, so
// that the first check finds the value.
void setAccessPointAddress(const QString& address)
{
    writeConfigSection(QStringLiteral("accessPoint"),
                       QJsonObject{{QStringLiteral("address"), address}});
}

// A stand-in for ping that records its arguments, one a line, and ends with the given code.
QString writeRecordingPing(const QTemporaryDir& dir, int exitCode)
{
    // The script appends to "$0.log", its own path plus ".log", which is the name recordedRuns()
    // opens. Each test uses its own temporary directory, so runs from different tests do not mix.
    const QString path = dir.filePath(QStringLiteral("ping"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly)) {
        return {};
    }
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$0.log\"\n"
                 "printf -- '--\\n' >> \"$0.log\"\nexit " +
                 QByteArray::number(exitCode) + "\n");
    // QFile buffers its writes, so the text is sure to be on disk only after the close, which has
    // to come before anything runs the script.
    script.close();
    // A newly created file has no execute bit, and without it the script could not be started as a
    // program.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// The access point chain anew, pinging with the given program.
void useAccessPointPing(const QString& program)
{
    // All three registrations are renewed together because each object is built from the one
    // before: a service kept from an earlier test would go on using the old repository and its
    // ping. The program is captured by value, as the factory runs after this function has
    // returned.
    sl().registerLazySingleton<IAccessPointRepository>(
        [program]() { return std::make_shared<AccessPointRepositoryImpl>(program); });
    sl().registerLazySingleton<IsReachableUseCase>(
        []() { return std::make_shared<IsReachableUseCase>(sl().get<IAccessPointRepository>()); });
    sl().registerLazySingleton<AccessPointCheckHeartbeatApplicationService>([]() {
        return std::make_shared<AccessPointCheckHeartbeatApplicationService>(
            sl().get<IsReachableUseCase>(), sl().get<AccessPointHeartbeatController>());
    });
}

// Gives one entry per run, with that run's arguments each on a line. A missing log means that the
// script was never started, and yields an empty list, so callers can compare the size with 0. The
// split works only while no argument ends in "--".
QStringList recordedRuns(const QString& pingPath)
{
    QFile log(pingPath + QStringLiteral(".log"));
    if (!log.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(log.readAll()).split(QStringLiteral("--\n"), Qt::SkipEmptyParts);
}

} // namespace

// Qt Test runs the private slots in the order declared. It calls initTestCase() once, and init()
// and cleanup() around each test function, and around each row of a data-driven one, so every row
// starts with new slots and a new clock.
class TestHeartbeatMonitors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void serverStatusNeverSeenConnectedLost();
    void serverAddressChangeRecordsTheNewAddress();
    void anyReadableStatusCountsAsHeartbeat();

    void accessPointAddressMustBeAnIpv4Literal_data();
    void accessPointAddressMustBeAnIpv4Literal();
    void pingGetsItsArgumentsOneByOne();
    void missingPingIsNotReachable();
    void aRepeatedPingFailureIsPrintedOnce();
    void accessPointReachableOnLoopback();
    void accessPointThatDoesNotAnswer();

    void webSocketAndGatewaySlots();
    void olderStatusNeverReplacesNewer();
    void textAndJsonForms();
    void aRemovedMonitorLeavesNoPauseBehind();

private:
    // Lets the monitor finish its check and fall asleep, then moves time on by its pause.
    template <typename Manager> void nextCheck(Manager& manager)
    {
        // The count is taken before the clock moves, so the last wait has something to compare
        // with. Advancing before the monitor sleeps would wake nobody, hence the wait for a
        // sleeper first. The 15 s limits are real time, unrelated to the virtual second. A failed
        // QTRY_VERIFY returns from this helper only, not from the calling test.
        const int done = manager.checksDone();
        QTRY_VERIFY_WITH_TIMEOUT(m_clock->sleeperCount() > 0, 15000);
        m_clock->advanceMs(1000);
        QTRY_VERIFY_WITH_TIMEOUT(manager.checksDone() > done, 15000);
    }

    // Shared by the monitors, the controllers and the display service, so that the age of a status
    // is measured on the clock that stamped it. Replaced for each test.
    std::shared_ptr<VirtualClock> m_clock;
    std::shared_ptr<HeartbeatSlots> m_heartbeats;
    std::shared_ptr<ConnectivityService> m_connectivity;
    // Handed to the monitors as a raw pointer. They are local to the test functions, so they are
    // gone before cleanup() deletes the widget.
    std::unique_ptr<QWidget> m_host;
    // The one fixture kept between tests; init() clears its scripts and recorded requests instead
    // of making a new one.
    std::unique_ptr<FakePracticeServer> m_server;
};

void TestHeartbeatMonitors::initTestCase()
{
    // The namespace is needed here: inside this class a plain init() would name the test's own
    // slot, not the application's start-up.
    orvanta::waitFor(orvanta::init());
    // One server for the whole run: its port is bound once.
    m_server = std::make_unique<FakePracticeServer>();
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
}

void TestHeartbeatMonitors::init()
{
    // The clock comes first because the service and the factories below take it. The factories
    // hold their own copy of the pointer, so a controller built later in the test still gets this
    // test's clock.
    m_clock = std::make_shared<VirtualClock>();
    m_heartbeats = std::make_shared<HeartbeatSlots>();
    m_connectivity = std::make_shared<ConnectivityService>(m_clock);
    m_host = std::make_unique<QWidget>();
    // The writers take the test's clock; the services built from them are built anew.
    sl().registerLazySingleton<ApiServerHeartbeatController>(
        [clock = m_clock]() { return std::make_shared<ApiServerHeartbeatController>(clock); });
    sl().registerLazySingleton<AccessPointHeartbeatController>(
        [clock = m_clock]() { return std::make_shared<AccessPointHeartbeatController>(clock); });
    sl().registerLazySingleton<ApiServerCheckHeartbeatApplicationService>([]() {
        return std::make_shared<ApiServerCheckHeartbeatApplicationService>(
            sl().get<IApiServerRepository>(), sl().get<ApiServerHeartbeatController>(),
            sl().get<ApiServerConfig>());
    });
    // A fresh server address, and a REST client that reads it.
    registerFreshServerAddress();
    // Tests count the requests of a route from zero, and a script left by an earlier test would
    // change the answers.
    m_server->clearScripts();
    m_server->clearRequests();
}

void TestHeartbeatMonitors::cleanup()
{
    m_host.reset();
}

void TestHeartbeatMonitors::serverStatusNeverSeenConnectedLost()
{
    const auto& slot = m_heartbeats->apiServerHeartbeatProvider;
    // Declared before the subscription, whose callback holds a reference to it, so the counter is
    // destroyed after the subscription.
    int notifications = 0;
    StateSubscription counting(slot, [&notifications](const auto&) { ++notifications; });
    ApiServerSyncManager manager(m_host.get(), m_clock, m_heartbeats);
    QTRY_COMPARE(manager.checksDone(), 1);

    // No address yet: no status call, no heartbeat.
    nextCheck(manager);
    QVERIFY(!slot->status());
    QCOMPARE(m_server->requestsFor(FakePracticeServer::routeStatus()).size(), 0);
    QCOMPARE(m_connectivity->getApiServerDisplayInfo(slot->status()).freshness,
             ConnectivityFreshness::NeverSeen);

    sl().get<ApiServerConfig>()->setServerIp(QStringLiteral("127.0.0.1"));
    nextCheck(manager);
    QVERIFY(slot->status());
    QCOMPARE(slot->status()->serverIp, QStringLiteral("127.0.0.1"));
    QCOMPARE(slot->status()->lastHeartbeatTimestamp, m_clock->now());
    QCOMPARE(m_connectivity->getApiServerDisplayInfo(slot->status()).freshness,
             ConnectivityFreshness::Connected);
    // Two checks ran without an address and one with it, so a single request shows that the
    // earlier ones did not call the server.
    const auto statusCalls = m_server->requestsFor(FakePracticeServer::routeStatus());
    QCOMPARE(statusCalls.size(), 1);
    const int notified = notifications;
    QVERIFY(notified >= 1);

    // The server stops answering: the slot keeps its last status, which ages.
    PracticeRouteScript silent;
    silent.dropConnection = true;
    m_server->scriptRoute(FakePracticeServer::routeStatus(), silent);
    const QDateTime lastSeen = slot->status()->lastHeartbeatTimestamp;
    // Each pass moves the clock by 1 s, so the status is 16 s old at the end, while the checks
    // keep running and failing.
    for (int second = 0; second < 16; ++second) {
        nextCheck(manager);
    }
    QCOMPARE(slot->status()->lastHeartbeatTimestamp, lastSeen);
    // An unchanged count shows that failed checks do not even announce a change; the status
    // becomes lost purely through its age.
    QCOMPARE(notifications, notified);
    const ConnectivityDisplayInfo lost = m_connectivity->getApiServerDisplayInfo(slot->status());
    QCOMPARE(lost.freshness, ConnectivityFreshness::Lost);
    QCOMPARE(lost.subtitle,
             std::optional<QString>(QStringLiteral("(vu il y a moins d'une minute)")));

    // It comes back: connected again at the next check.
    m_server->clearScripts();
    nextCheck(manager);
    QCOMPARE(slot->status()->lastHeartbeatTimestamp, m_clock->now());
    QCOMPARE(m_connectivity->getApiServerDisplayInfo(slot->status()).freshness,
             ConnectivityFreshness::Connected);
}

void TestHeartbeatMonitors::serverAddressChangeRecordsTheNewAddress()
{
    // A second server on another loopback address. Only the configured IP changes below, so the
    // request it receives shows that a running monitor reads the address again for its next check.
    FakePracticeServer second;
    QVERIFY(second.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
    sl().get<ApiServerConfig>()->setServerIp(QStringLiteral("127.0.0.1"));
    ApiServerSyncManager manager(m_host.get(), m_clock, m_heartbeats);
    QTRY_COMPARE(manager.checksDone(), 1);
    QCOMPARE(m_heartbeats->apiServerHeartbeatProvider->status()->serverIp,
             QStringLiteral("127.0.0.1"));

    sl().get<ApiServerConfig>()->setServerIp(QStringLiteral("127.0.0.2"));
    nextCheck(manager);
    QCOMPARE(m_heartbeats->apiServerHeartbeatProvider->status()->serverIp,
             QStringLiteral("127.0.0.2"));
    QCOMPARE(second.requestsFor(FakePracticeServer::routeStatus()).size(), 1);
}

void TestHeartbeatMonitors::anyReadableStatusCountsAsHeartbeat()
{
    sl().get<ApiServerConfig>()->setServerIp(QStringLiteral("127.0.0.1"));
    PracticeRouteScript degraded;
    // The body reports "degraded", yet the heartbeat counts: a readable answer is enough, whatever
    // state it names.
    degraded.statusCode = 200;
    degraded.body = R"({"status":"degraded"})";
    m_server->scriptRoute(FakePracticeServer::routeStatus(), degraded);
    const auto service = sl().get<ApiServerCheckHeartbeatApplicationService>();
    orvanta::waitFor(service->execute(m_heartbeats));
    QVERIFY(m_heartbeats->apiServerHeartbeatProvider->status());

    // An error status or an unreadable answer records nothing.
    auto fresh = std::make_shared<HeartbeatSlots>();
    PracticeRouteScript failing;
    failing.statusCode = 503;
    failing.body = R"({"error":{"code":"DOWN","message":"m"}})";
    m_server->clearScripts();
    m_server->scriptRoute(FakePracticeServer::routeStatus(), failing);
    orvanta::waitFor(service->execute(fresh));
    m_server->clearScripts();
    PracticeRouteScript garbage;
    garbage.statusCode = 200;
    garbage.body = "<html>";
    garbage.contentType = "text/html";
    m_server->scriptRoute(FakePracticeServer::routeStatus(), garbage);
    orvanta::waitFor(service->execute(fresh));
    QVERIFY(!fresh->apiServerHeartbeatProvider->status());
}

void TestHeartbeatMonitors::accessPointAddressMustBeAnIpv4Literal_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("dotted") << QStringLiteral("192.168.50.1") << true;
    QTest::newRow("loopback") << QStringLiteral("127.0.0.1") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("short form") << QStringLiteral("127.1") << false;
    QTest::newRow("hexadecimal") << QStringLiteral("0x7f.0.0.1") << false;
    QTest::newRow("host name") << QStringLiteral("gateway.local") << false;
    QTest::newRow("an option") << QStringLiteral("-f") << false;
    QTest::newRow("two words") << QStringLiteral("127.0.0.1 -f") << false;
    QTest::newRow("IPv6") << QStringLiteral("::1") << false;
}

void TestHeartbeatMonitors::accessPointAddressMustBeAnIpv4Literal()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    // The same verdict is expected at three places: the parser, the configured value and the
    // repository. The script exits with 0, so an accepted address counts as reachable without any
    // network, and a refused one must leave no recorded run.
    QCOMPARE(AccessPointAddress::isIpv4Literal(address), accepted);
    setAccessPointAddress(address);
    QCOMPARE(AccessPointAddress::configured().has_value(), accepted);

    // An address that is not taken never reaches a child process.
    QTemporaryDir dir;
    const QString ping = writeRecordingPing(dir, 0);
    AccessPointRepositoryImpl repository(ping);
    QCOMPARE(orvanta::waitFor(repository.isReachable(address)), accepted);
    QCOMPARE(recordedRuns(ping).size(), accepted ? 1 : 0);
}

void TestHeartbeatMonitors::pingGetsItsArgumentsOneByOne()
{
    QTemporaryDir dir;
    // Exit code 1 makes the script a ping that got no reply, so the result must be false although
    // the program itself ran.
    const QString ping = writeRecordingPing(dir, 1);
    AccessPointRepositoryImpl repository(ping);
    QVERIFY(!orvanta::waitFor(repository.isReachable(QStringLiteral("10.1.2.3"))));
    // One list entry means one run, and each line in it is one argument: numeric output, one echo
    // request, a wait of 2 seconds, then the address.
    QCOMPARE(recordedRuns(ping), QStringList({QStringLiteral("-n\n-c\n1\n-W\n2\n10.1.2.3\n")}));

    // The monitor with no address configured stays never seen and runs nothing.
    setAccessPointAddress(QString());
    useAccessPointPing(ping);
    AccessPointSyncManager manager(m_host.get(), m_clock, m_heartbeats);
    for (int tick = 0; tick < 3; ++tick) {
        nextCheck(manager);
    }
    QVERIFY(!m_heartbeats->accessPointHeartbeatProvider->status());
    // The one run is the direct call above; the monitor's checks added none.
    QCOMPARE(recordedRuns(ping).size(), 1);
}

void TestHeartbeatMonitors::missingPingIsNotReachable()
{
    // Has to be set before the call. Qt Test fails the test if the message does not appear, so
    // this also checks that the failure is logged. The pattern stops after the colon because the
    // rest depends on the reason given.
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^Error pinging 127\\.0\\.0\\.1: ")));
    AccessPointRepositoryImpl repository(QStringLiteral("/nonexistent/ping"));
    QVERIFY(!orvanta::waitFor(repository.isReachable(QStringLiteral("127.0.0.1"))));
}

// A ping that fails the same way check after check is reported once; once a ping runs again,
// one line says after how many checks.
void TestHeartbeatMonitors::aRepeatedPingFailureIsPrintedOnce()
{
    // A Qt message handler is a plain function pointer, so the lambda cannot capture anything; a
    // static list is how it reaches the messages. Being static, it is emptied at the start.
    static QStringList printed;
    printed.clear();
    QTemporaryDir dir;
    const QString ping = writeRecordingPing(dir, 0);
    AccessPointRepositoryImpl repository(ping);
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            printed.append(message);
        });
    // Results are collected in variables and checked only after the old handler is back: a failing
    // QVERIFY returns at once and would leave this handler installed for later tests.
    bool neverReached = true;
    for (int check = 0; check < 30; ++check) {
        neverReached =
            neverReached && !orvanta::waitFor(repository.isReachable(QStringLiteral("127.1")));
    }
    const bool reachedAgain = orvanta::waitFor(repository.isReachable(QStringLiteral("127.0.0.1")));
    qInstallMessageHandler(previous);
    QVERIFY(neverReached && reachedAgain);
    QCOMPARE(printed, QStringList({QStringLiteral("Error pinging 127.1: not an IPv4 address"),
                                   QStringLiteral("Pinging 127.0.0.1 works again after 30 "
                                                  "failed passes")}));
}

void TestHeartbeatMonitors::accessPointReachableOnLoopback()
{
    setAccessPointAddress(QStringLiteral("127.0.0.1"));
    // Uses the system's ping by name, so this test needs one that can be found and run; the
    // timeout below is longer for a real process.
    useAccessPointPing(QStringLiteral("ping"));
    AccessPointSyncManager manager(m_host.get(), m_clock, m_heartbeats);
    QTRY_VERIFY_WITH_TIMEOUT(manager.checksDone() >= 1, 15000);
    const auto& slot = m_heartbeats->accessPointHeartbeatProvider;
    // Looked at without waiting: by the time a check is counted as done, its heartbeat must
    // already be in the slot.
    QVERIFY(slot->status());
    QCOMPARE(slot->status()->accessPointIp, QStringLiteral("127.0.0.1"));
    const ConnectivityDisplayInfo info = m_connectivity->getAccessPointDisplayInfo(slot->status());
    QCOMPARE(info.freshness, ConnectivityFreshness::Connected);
    QCOMPARE(info.subtitle, std::optional<QString>(QStringLiteral("127.0.0.1")));
}

void TestHeartbeatMonitors::accessPointThatDoesNotAnswer()
{
    // A private network in the test's own namespace whose other hosts are silent: the echo
    // request goes out and no reply ever comes.
    PrivateTestNetwork network;
    QString skipReason;
    if (!network.setUp(&skipReason)) {
        QSKIP(qPrintable(skipReason));
    }
    QVERIFY(network.setRoutesSilent(true));
    AccessPointRepositoryImpl repository;
    QVERIFY(!orvanta::waitFor(repository.isReachable(QStringLiteral("10.77.0.50"))));

    // The monitor keeps the slot as it was: empty, then, after the access point answered once,
    // its last status, which ages to lost.
    setAccessPointAddress(QStringLiteral("10.77.0.50"));
    useAccessPointPing(QStringLiteral("ping"));
    const auto& slot = m_heartbeats->accessPointHeartbeatProvider;
    // Puts one answer in the slot before the monitor starts, as if the access point had replied
    // once. The failing checks must then leave this timestamp alone.
    sl().get<AccessPointHeartbeatController>()->setHeartbeatStatus(*m_heartbeats);
    const QDateTime answered = slot->status()->lastHeartbeatTimestamp;
    AccessPointSyncManager manager(m_host.get(), m_clock, m_heartbeats);
    QTRY_VERIFY_WITH_TIMEOUT(manager.checksDone() >= 1, 15000);
    // These 15 s and the 1 s added by nextCheck() make the status 16 s old, past the 15 s for
    // which it still counts as connected.
    m_clock->advanceMs(15'000);
    nextCheck(manager);
    QCOMPARE(slot->status()->lastHeartbeatTimestamp, answered);
    QCOMPARE(m_connectivity->getAccessPointDisplayInfo(slot->status()).freshness,
             ConnectivityFreshness::Lost);
}

void TestHeartbeatMonitors::webSocketAndGatewaySlots()
{
    // These two controllers are driven directly, with no monitor; both stamp from the same clock,
    // so their statuses age together.
    ApiServerWebSocketHeartbeatController webSocket(m_clock);
    GatewayHeartbeatController gateway(m_clock);
    QVERIFY(!gateway.getHeartbeatStatus(*m_heartbeats));
    QCOMPARE(m_connectivity
                 ->getApiServerWebSocketDisplayInfo(
                     m_heartbeats->apiServerWebSocketHeartbeatProvider->status())
                 .title,
             QStringLiteral("WebSocket non connecté"));

    webSocket.setHeartbeatStatus(*m_heartbeats, QStringLiteral("10.0.0.7"));
    // With no camera name in the entity, the display falls back to "Inconnu", checked below.
    gateway.setHeartbeatStatus(GatewayInfoEntity{std::nullopt, QStringLiteral("GW")},
                               *m_heartbeats);
    const auto wsInfo = m_connectivity->getApiServerWebSocketDisplayInfo(
        m_heartbeats->apiServerWebSocketHeartbeatProvider->status());
    QCOMPARE(wsInfo.title, QStringLiteral("WebSocket connecté"));
    QCOMPARE(wsInfo.subtitle, std::optional<QString>(QStringLiteral("10.0.0.7")));
    const auto gwInfo =
        m_connectivity->getGatewayDisplayInfo(gateway.getHeartbeatStatus(*m_heartbeats));
    QCOMPARE(gwInfo.title, QStringLiteral("Connecté à l'appareil"));
    QCOMPARE(gwInfo.subtitle, std::optional<QString>(QStringLiteral("Inconnu")));

    // Exactly 15 s old is still connected; a moment later it is lost.
    m_clock->advanceMs(15'000);
    QCOMPARE(
        m_connectivity->getGatewayDisplayInfo(gateway.getHeartbeatStatus(*m_heartbeats)).freshness,
        ConnectivityFreshness::Connected);
    m_clock->advanceMs(1);
    const auto lostGateway =
        m_connectivity->getGatewayDisplayInfo(gateway.getHeartbeatStatus(*m_heartbeats));
    QCOMPARE(lostGateway.title, QStringLiteral("Appareil déconnecté"));
    QCOMPARE(lostGateway.icon, QStringLiteral("no_photography"));
    QCOMPARE(lostGateway.color, ConnectivityService::kLostColor);
    // Stamped at the same instant as the gateway status, this one is also 15 001 ms old, so both
    // kinds share the limit.
    QCOMPARE(m_connectivity
                 ->getApiServerWebSocketDisplayInfo(
                     m_heartbeats->apiServerWebSocketHeartbeatProvider->status())
                 .title,
             QStringLiteral("WebSocket déconnecté"));
}

void TestHeartbeatMonitors::olderStatusNeverReplacesNewer()
{
    const auto& slot = m_heartbeats->apiServerHeartbeatProvider;
    const QDateTime now = m_clock->now();
    // The timestamps decide, not the order of the calls: "b" is 5 s older than "a" and is dropped,
    // "c" is 1 s newer and is taken. This keeps a late result from moving a slot back in time.
    slot->replace(ApiServerHeartbeatStatus{QStringLiteral("a"), now});
    slot->replace(ApiServerHeartbeatStatus{QStringLiteral("b"), now.addSecs(-5)});
    QCOMPARE(slot->status()->serverIp, QStringLiteral("a"));
    slot->replace(ApiServerHeartbeatStatus{QStringLiteral("c"), now.addSecs(1)});
    QCOMPARE(slot->status()->serverIp, QStringLiteral("c"));
}

void TestHeartbeatMonitors::textAndJsonForms()
{
    // Built in local time, so the ISO text in the JSON form carries no offset. The 345 ms show
    // that neither form cuts off the milliseconds.
    const QDateTime at(QDate(2026, 12, 15), QTime(23, 1, 2, 345));
    const ApiServerHeartbeatStatus server{QStringLiteral("10.0.0.2"), at};
    QCOMPARE(server.toString(), QStringLiteral("ApiServerHeartbeatStatus(serverIp: 10.0.0.2, "
                                               "lastHeartbeatTimestamp: 2026-12-15 23:01:02.345)"));
    QCOMPARE(server.toJson().value("lastHeartbeatTimestamp").toString(),
             QStringLiteral("2026-12-15T23:01:02.345"));
    const GatewayHeartbeatStatus gateway{
        GatewayInfoEntity{QStringLiteral("Cam"), QStringLiteral("GW")}, at};
    QCOMPARE(gateway.toJson().value("gatewayInfo").toMap().value("cameraName").toString(),
             QStringLiteral("Cam"));
    QVERIFY(gateway.toString().startsWith(
        QStringLiteral("GatewayHeartbeatStatus(gatewayInfo: GatewayInfoEntity(cameraName: Cam, ")));
    QCOMPARE(qHash(server), qHash(ApiServerHeartbeatStatus(server)));
    // A difference of one millisecond is enough to make two statuses unequal.
    QVERIFY(!(server == ApiServerHeartbeatStatus{QStringLiteral("10.0.0.2"), at.addMSecs(1)}));
    QCOMPARE(m_connectivity->getFormattedLastHeartbeat(std::nullopt), QStringLiteral("Inconnue"));
    // The expected date is worked out from the clock too, so the test does not depend on where the
    // virtual time starts.
    QCOMPARE(m_connectivity->getFormattedLastHeartbeat(m_clock->now().addSecs(-3600)),
             m_clock->now().addSecs(-3600).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
                 QStringLiteral(" (il y a environ une heure)"));
}

void TestHeartbeatMonitors::aRemovedMonitorLeavesNoPauseBehind()
{
    auto manager = std::make_unique<ApiServerSyncManager>(m_host.get(), m_clock, m_heartbeats);
    // Waits until the monitor is in its pause, since that is the state in which its removal is
    // tested.
    QTRY_COMPARE_WITH_TIMEOUT(m_clock->sleeperCount(), 1, 15000);
    manager.reset();
    // The pause ends with its monitor, without the clock moving: no loop stays suspended.
    QCOMPARE(m_clock->sleeperCount(), 0);
}

// In a build with Qt Widgets this macro creates a QApplication, which the QWidget made in init()
// needs. The .moc include after it is required because the Q_OBJECT class is defined in a source
// file.
QTEST_MAIN(TestHeartbeatMonitors)
#include "tst_heartbeat_monitors.moc"
