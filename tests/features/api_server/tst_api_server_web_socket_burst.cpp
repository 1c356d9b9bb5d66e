#include "tests/features/api_server/burst_measures.h"
#include "tests/features/api_server/remote_practice_server.h"
#include "tests/features/patient/patient_test_support.h"

#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "src/features/api_server/presentation/widgets/api_server_web_socket_sync_manager.h"
#include "src/features/connectivity/presentation/state/heartbeat_slots.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <QWidget>

#include <algorithm>
#include <limits>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
const QString kUser = QStringLiteral("dr.martin@example.com");

// Event number `index`, padded to about `bytes`: its number travels as the user id, which the
// channel hands on unread.
QString numberedEvent(int index, int bytes)
{
    const QString head =
        QStringLiteral(R"({"type":"patient_closed","userId":"%1","pad":")").arg(index);
    return head + QString(std::max(0, bytes - int(head.size()) - 2), QLatin1Char('x')) +
           QStringLiteral("\"}");
}

// A pong as the practice server sends it.
const QString kPong = QStringLiteral(R"({"timestamp":"2024-03-05T10:00:00.000Z","type":"pong"})");

} // namespace

// The channel to a server on a thread of its own that streams small events as fast as the
// socket takes them, while applying each event takes a little time on this thread.
class TestApiServerWebSocketBurst : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PatientFeatureFixture> m_fixture;
    std::unique_ptr<RemotePracticeServer> m_remote;
    std::shared_ptr<ApiServerWebSocketService> m_service;
    QWebSocket* m_socket = nullptr;

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PatientFeatureFixture>();
        m_fixture->signInAs(kUser);
        m_remote = std::make_unique<RemotePracticeServer>();
        QVERIFY(m_remote->isListening());
        QVERIFY(openChannelToRemote(*m_remote, kUser));
        m_service = sl().get<ApiServerWebSocketService>();
        m_socket = m_service->findChild<QWebSocket*>();
        QVERIFY(m_socket);
    }

    void cleanup()
    {
        m_service.reset();
        m_remote.reset();
        m_fixture.reset();
    }

    // No more frames wait than the bound plus what one read of the socket holds: past the
    // bound the socket is not read, the server's stream waits on the kernel's window, and every
    // event is still handed on, in order.
    void waitingFramesStayWithinTheBound()
    {
        constexpr int kEvents = 20000;
        constexpr int kEventBytes = 300;
        int mostWaiting = 0;
        qint64 mostWaitingBytes = 0;
        bool heldBack = false;
        connect(m_socket, &QWebSocket::textMessageReceived, this, [&]() {
            mostWaiting = std::max(mostWaiting, m_service->waitingFrameCount());
            mostWaitingBytes = std::max(mostWaitingBytes, m_service->waitingFrameBytes());
            heldBack = heldBack || m_service->isReadingHeldBack();
        });
        QList<int> applied;
        applied.reserve(kEvents);
        connect(m_service.get(), &ApiServerWebSocketService::eventReceived, this,
                [&](const WebSocketEventEntity& event) {
                    applied.append(event.userId.toInt());
                    workFor(50);
                });
        m_remote->post([this]() {
            m_remote->server().streamRawFrames(
                kUser, kEvents, [](int index) { return numberedEvent(index, kEventBytes); });
        });
        QTRY_COMPARE_WITH_TIMEOUT(applied.size(), kEvents, 240000);
        qInfo("at most %d frames (%lld bytes) waited", mostWaiting, mostWaitingBytes);
        QVERIFY(heldBack);
        QVERIFY(!m_service->isReadingHeldBack());
        for (int i = 0; i < kEvents; ++i) {
            QCOMPARE(applied.at(i), i);
        }
        const int framesInOneRead =
            int(ApiServerWebSocketService::kReadBufferBytes / kEventBytes) + 1;
        QVERIFY2(mostWaiting <= ApiServerWebSocketService::kMaxWaitingFrames + framesInOneRead,
                 qPrintable(QString::number(mostWaiting)));
        QVERIFY(mostWaitingBytes <= ApiServerWebSocketService::kMaxWaitingBytes +
                                        ApiServerWebSocketService::kReadBufferBytes * 2);
        QVERIFY(m_service->hasOpenChannel());
    }

    // A pong that arrives while hundreds of events wait is handed on before them.
    void aPongGoesAheadOfTheWaitingEvents()
    {
        constexpr int kEvents = 40000;
        int applied = 0;
        connect(m_service.get(), &ApiServerWebSocketService::eventReceived, this, [&]() {
            ++applied;
            workFor(100);
        });
        int waitingAtArrival = -1;
        int appliedAtArrival = -1;
        connect(m_socket, &QWebSocket::textMessageReceived, this, [&](const QString& text) {
            if (waitingAtArrival < 0 && text.contains(QLatin1String("\"pong\""))) {
                waitingAtArrival = m_service->waitingFrameCount();
                appliedAtArrival = applied;
            }
        });
        int appliedAtPong = -1;
        connect(m_service.get(), &ApiServerWebSocketService::pongReceived, this, [&]() {
            if (appliedAtPong < 0) {
                appliedAtPong = applied;
            }
        });
        m_remote->post([this]() {
            m_remote->server().streamRawFrames(kUser, kEvents,
                                               [](int index) { return numberedEvent(index, 300); });
        });
        // The ping goes out once the queue is full.
        QTRY_VERIFY_WITH_TIMEOUT(m_service->isReadingHeldBack(), 60000);
        m_service->sendPing();
        QTRY_VERIFY_WITH_TIMEOUT(appliedAtPong >= 0, 240000);
        QVERIFY2(waitingAtArrival > ApiServerWebSocketService::kMaxWaitingFrames / 4,
                 qPrintable(QString::number(waitingAtArrival)));
        // Behind the waiting events it would have come after all of them.
        QVERIFY2(appliedAtPong - appliedAtArrival < waitingAtArrival / 2,
                 qPrintable(QStringLiteral("%1 events applied between the pong's arrival and its "
                                           "delivery; %2 were waiting")
                                .arg(appliedAtPong - appliedAtArrival)
                                .arg(waitingAtArrival)));
        QTRY_COMPARE_WITH_TIMEOUT(applied, kEvents, 240000);
    }

    // While a burst streams in, the heartbeat keeps renewing the channel's status: the pong of
    // a ping waits in the kernel behind everything the server sent before it, but the frames
    // that arrive after the ping show the channel alive. The server receives the pings on its
    // own thread, when they are sent.
    void theHeartbeatStaysFreshThroughABurst()
    {
        constexpr int kEvents = 20000;
        constexpr qint64 kAnswerWithinMs = 5000;
        QElapsedTimer clock;
        clock.start();
        QMutex pingsLock;
        QList<qint64> pingsMs;
        m_remote->run([&]() {
            connect(&m_remote->server(), &FakePracticeServer::frameReceived, &m_remote->server(),
                    [&](const QString&, const QString& text) {
                        if (text.contains(QLatin1String("ping"))) {
                            const QMutexLocker locked(&pingsLock);
                            pingsMs.append(clock.elapsed());
                        }
                    });
        });
        QList<qint64> refreshesMs;
        const StateSubscription refreshed(
            heartbeatSlots()->apiServerWebSocketHeartbeatProvider,
            [&](const std::optional<ApiServerWebSocketHeartbeatStatus>&) {
                refreshesMs.append(clock.elapsed());
            });
        QList<int> applied;
        applied.reserve(kEvents);
        connect(m_service.get(), &ApiServerWebSocketService::eventReceived, this,
                [&](const WebSocketEventEntity& event) {
                    applied.append(event.userId.toInt());
                    workFor(500);
                });
        QWidget root;
        new ApiServerWebSocketSyncManager(&root, &m_fixture->scope(), 100, 500);
        QTRY_VERIFY(!refreshesMs.isEmpty());
        m_remote->post([this]() {
            m_remote->server().streamRawFrames(kUser, kEvents,
                                               [](int index) { return numberedEvent(index, 300); });
        });
        QTRY_COMPARE_WITH_TIMEOUT(applied.size(), kEvents, 240000);
        const qint64 lastPingMs = [&]() {
            const QMutexLocker locked(&pingsLock);
            return pingsMs.constLast();
        }();
        QTRY_VERIFY_WITH_TIMEOUT(refreshesMs.constLast() >= lastPingMs, 2 * kAnswerWithinMs);
        for (int i = 0; i < kEvents; ++i) {
            QCOMPARE(applied.at(i), i);
        }
        const QMutexLocker locked(&pingsLock);
        int pingsDuringTheBurst = 0;
        qint64 longestWaitMs = 0;
        for (const qint64 pingMs : std::as_const(pingsMs)) {
            if (pingMs > lastPingMs) {
                break;
            }
            const auto answer = std::lower_bound(refreshesMs.cbegin(), refreshesMs.cend(), pingMs);
            QVERIFY(answer != refreshesMs.cend());
            longestWaitMs = std::max(longestWaitMs, *answer - pingMs);
            ++pingsDuringTheBurst;
        }
        qInfo("%d pings; the longest wait for a renewed status was %lld ms", pingsDuringTheBurst,
              longestWaitMs);
        QVERIFY(pingsDuringTheBurst >= 3);
        QVERIFY2(longestWaitMs <= kAnswerWithinMs, qPrintable(QString::number(longestWaitMs)));
    }

    // A server flooding the channel with pongs that answer nothing: each costs its parse and
    // nothing more, and each read of the socket takes in a few kilobytes only, so the window
    // turns between reads. How long a turn takes is the flood benchmark's measure; here the
    // bound on each read is checked, as a loaded machine stretches any time.
    void aFloodOfPongsKeepsTheWindowTurning()
    {
        constexpr int kPongs = 200000;
        // One doubling of a chunk at the most, for a buffer found full before it was parsed.
        constexpr qint64 kMostBytesPerRead = 2 * ApiServerWebSocketService::kReadChunkBytes;
        QSignalSpy pongs(m_service.get(), &ApiServerWebSocketService::pongReceived);
        bool markerSeen = false;
        connect(m_service.get(), &ApiServerWebSocketService::eventReceived, this,
                [&]() { markerSeen = true; });
        const QPointer<QTcpSocket> network =
            m_socket->findChild<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(network);
        qint64 fewestBufferBytes = std::numeric_limits<qint64>::max();
        qint64 mostBufferBytes = 0;
        QTimer sampler;
        sampler.setInterval(0);
        connect(&sampler, &QTimer::timeout, this, [&]() {
            if (network) {
                fewestBufferBytes = std::min(fewestBufferBytes, network->readBufferSize());
                mostBufferBytes = std::max(mostBufferBytes, network->readBufferSize());
            }
        });
        EventLoopGaps gaps;
        gaps.start();
        sampler.start();
        m_remote->post([this]() {
            m_remote->server().streamRawFrames(kUser, kPongs, [](int index) {
                return index + 1 < kPongs ? kPong : numberedEvent(index, 100);
            });
        });
        QTRY_VERIFY_WITH_TIMEOUT(markerSeen, 240000);
        sampler.stop();
        gaps.stop();
        qInfo("longest turn while %d pongs arrived: %lld us, %lld us of processor time; read "
              "buffer from %lld to %lld bytes",
              kPongs, gaps.longestUs(), gaps.mostProcessorUs(), fewestBufferBytes, mostBufferBytes);
        // A read buffer of 0 bytes has no bound at all.
        QVERIFY2(fewestBufferBytes > 0, qPrintable(QString::number(fewestBufferBytes)));
        QVERIFY2(mostBufferBytes <= kMostBytesPerRead,
                 qPrintable(QString::number(mostBufferBytes)));
        QCOMPARE(pongs.size(), 0);
        QVERIFY(m_service->hasOpenChannel());
    }
};

QTEST_MAIN(TestApiServerWebSocketBurst)
#include "tst_api_server_web_socket_burst.moc"
