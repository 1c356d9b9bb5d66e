/*
 * Checks that the sync manager, once created on a widget, opens the channel by itself, reopens it
 * after a loss and keeps the heartbeat up to date. The tests never call connect(): they change the
 * server, the configuration or the user and wait for the manager's timers to react. Results are
 * read from the service's state, the heartbeat slot and the requests and frames the fake server
 * recorded. Several tests pass short intervals to the manager to keep the waits brief.
 */
#include "tests/features/patient/patient_test_support.h"

#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "src/features/api_server/presentation/widgets/api_server_web_socket_sync_manager.h"
#include "src/features/connectivity/presentation/state/heartbeat_slots.h"

#include <QElapsedTimer>
#include <QTest>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
const QString kUser = QStringLiteral("dr.martin@example.com");
} // namespace

class TestApiServerWebSocketKeeping : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PatientFeatureFixture> m_fixture;
    // Parent of the managers, which are given a pointer to the fixture's scope; cleanup()
    // therefore destroys it before the fixture.
    std::unique_ptr<QWidget> m_root;

    std::shared_ptr<ApiServerWebSocketService> service()
    {
        return sl().get<ApiServerWebSocketService>();
    }
    // std::nullopt as long as no pong has been recorded, so callers check has_value() before they
    // read a field.
    std::optional<ApiServerWebSocketHeartbeatStatus> heartbeat()
    {
        return heartbeatSlots()->apiServerWebSocketHeartbeatProvider->status();
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PatientFeatureFixture>();
        QVERIFY(m_fixture->isListening());
        m_fixture->signInAs(kUser);
        m_root = std::make_unique<QWidget>();
    }

    void cleanup()
    {
        m_root.reset();
        m_fixture.reset();
    }

    void withoutAnAddressNothingIsTried()
    {
        // Replaces the fixture's configuration with a default-built one before the manager exists,
        // so its first check already finds no address.
        sl().registerLazySingleton<ApiServerConfig>(
            []() { return std::make_shared<ApiServerConfig>(); });
        new ApiServerWebSocketSyncManager(m_root.get(), &m_fixture->scope(), 50, 50);
        // Room for about six intervals of 50 ms, so a manager that did try would have been seen.
        QTest::qWait(300);
        QVERIFY(m_fixture->server().requestsFor(FakePracticeServer::routeWebSocket()).isEmpty());
        QVERIFY(m_fixture->server().receivedFrames().isEmpty());
        QCOMPARE(heartbeat(), std::nullopt);
    }

    void aLostChannelIsBackWithinTheTwoSecondCheck()
    {
        auto* manager = new ApiServerWebSocketSyncManager(m_root.get(), &m_fixture->scope());
        // The manager is a widget but must take no room in the window.
        QCOMPARE(manager->size(), QSize(0, 0));
        QTRY_COMPARE(m_fixture->server().webSocketCount(kUser), 1);
        QVERIFY(service()->connectionState().isConnected());

        m_fixture->server().closeWebSockets();
        // The clock starts once the client has noticed the loss, so the time the closing itself
        // takes is not counted.
        QTRY_VERIFY(!service()->hasOpenChannel());
        QElapsedTimer sinceLoss;
        sinceLoss.start();
        QTRY_VERIFY_WITH_TIMEOUT(service()->hasOpenChannel(), 4000);
        // The loss can fall right after a check, so up to one full interval may pass; the 500 ms
        // are for the handshake and the polling of the wait.
        QVERIFY2(sinceLoss.elapsed() <= ApiServerWebSocketSyncManager::kCheckIntervalMs + 500,
                 qPrintable(QString::number(sinceLoss.elapsed())));
        // The first handshake and one more: a single retry was enough.
        QCOMPARE(m_fixture->server().requestsFor(FakePracticeServer::routeWebSocket()).size(), 2);
    }

    void pongsRenewTheHeartbeatAndMissedOnesChangeNothingElse()
    {
        new ApiServerWebSocketSyncManager(m_root.get(), &m_fixture->scope(), 100, 100);
        QTRY_VERIFY(heartbeat().has_value());
        QCOMPARE(heartbeat()->serverIp, QStringLiteral("127.0.0.1"));
        const QDateTime first = heartbeat()->lastPongTimestamp;
        QTRY_VERIFY(heartbeat()->lastPongTimestamp > first);

        m_fixture->server().setAnswerPings(false);
        // Lets pongs already on their way arrive before the snapshot is taken, as one arriving
        // later would renew the heartbeat and break the comparison.
        QTest::qWait(200);
        const auto last = heartbeat();
        const int pingsBefore = static_cast<int>(m_fixture->server().receivedFrames().size());
        QTest::qWait(3500);
        QCOMPARE(heartbeat(), last);
        QVERIFY(service()->connectionState().isConnected());
        // The client goes on pinging without answers, while the single handshake below shows that
        // it doesn't reconnect for that.
        QVERIFY(m_fixture->server().receivedFrames().size() > pingsBefore);
        QCOMPARE(m_fixture->server().requestsFor(FakePracticeServer::routeWebSocket()).size(), 1);
    }

    void afterASignOutTheNextUsersChannelOpens()
    {
        new ApiServerWebSocketSyncManager(m_root.get(), &m_fixture->scope(), 100, 1000);
        QTRY_COMPARE(m_fixture->server().webSocketCount(kUser), 1);
        SignOutCleanup::run();
        // With no user id left, the manager's next attempts can't open a channel, which shows as
        // the Error state.
        sl().get<CurrentUserService>()->setUserId(QString());
        QTRY_COMPARE(m_fixture->server().webSocketCount(kUser), 0);
        QTRY_COMPARE(service()->connectionState().kind, WebSocketConnectionState::Kind::Error);
        // The same manager has to recover from that error by itself and open the channel for the
        // new user.
        m_fixture->signInAs(QStringLiteral("next.user@example.com"));
        QTRY_COMPARE(m_fixture->server().webSocketCount(QStringLiteral("next.user@example.com")),
                     1);
        QCOMPARE(m_fixture->server().webSocketCount(kUser), 0);
        QCOMPARE(m_fixture->log().count(), 0);
    }
};

QTEST_MAIN(TestApiServerWebSocketKeeping)
#include "tst_api_server_web_socket_keeping.moc"
