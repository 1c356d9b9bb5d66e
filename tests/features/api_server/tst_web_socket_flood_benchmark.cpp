/*
 * Measures how the web socket client holds up when a server on another thread sends frames in a
 * flood. init() signs a user in and opens the channel, and cleanup() takes things down in the
 * reverse order. A run hands the sending to the server through post(), then keeps its own event
 * loop turning until the last frame has shown up. The first run also checks the order of the
 * events; times and memory are printed, with no limit to pass.
 */
#include "tests/features/api_server/burst_measures.h"
#include "tests/features/api_server/remote_practice_server.h"
#include "tests/features/patient/patient_test_support.h"

#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "src/features/api_server/presentation/widgets/api_server_web_socket_sync_manager.h"
#include "src/features/connectivity/presentation/state/heartbeat_slots.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <algorithm>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
const QString kUser = QStringLiteral("dr.martin@example.com");
} // namespace

// Set ORVANTA_BENCHMARKS=1. Floods of frames from a server on a thread of its own; each run
// prints its numbers. Run the program once per measurement: the peak memory is the process's.
class TestWebSocketFloodBenchmark : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PatientFeatureFixture> m_fixture;
    std::unique_ptr<RemotePracticeServer> m_remote;
    std::shared_ptr<ApiServerWebSocketService> m_service;

private Q_SLOTS:
    void init()
    {
        if (!qEnvironmentVariableIsSet("ORVANTA_BENCHMARKS")) {
            QSKIP("benchmark: set ORVANTA_BENCHMARKS=1");
        }
        m_fixture = std::make_unique<PatientFeatureFixture>();
        m_fixture->signInAs(kUser);
        m_remote = std::make_unique<RemotePracticeServer>();
        QVERIFY(m_remote->isListening());
        QVERIFY(openChannelToRemote(*m_remote, kUser));
        m_service = sl().get<ApiServerWebSocketService>();
    }

    void cleanup()
    {
        m_service.reset();
        m_remote.reset();
        m_fixture.reset();
    }

    // 200,000 events of 300 bytes, each taking 100 us to apply, while the heartbeat runs on
    // its own schedule (a ping 5 s after the last run, its answer awaited 3 s): the longest
    // time without a renewed status, and the process's peak resident memory.
    void twoHundredThousandEventsWithTheHeartbeat()
    {
        constexpr int kEvents = 200000;
        // A peak never falls, so the two printed figures differ only by what was added after this
        // line above the highest point reached before it.
        const qint64 residentBeforeMiB = peakResidentMiB();
        QElapsedTimer clock;
        clock.start();
        qint64 lastRefreshMs = -1;
        qint64 longestGapMs = 0;
        bool streaming = false;
        // Gaps are counted between two statuses: with the last at 5,000 ms and the next at 13,000
        // ms the gap is 8,000 ms. The time is noted before the stream too, so that the first gap
        // has a start.
        const StateSubscription refreshed(
            heartbeatSlots()->apiServerWebSocketHeartbeatProvider,
            [&](const std::optional<ApiServerWebSocketHeartbeatStatus>&) {
                if (streaming && lastRefreshMs >= 0) {
                    longestGapMs = std::max(longestGapMs, clock.elapsed() - lastRefreshMs);
                }
                lastRefreshMs = clock.elapsed();
            });
        int applied = 0;
        int outOfOrder = 0;
        connect(m_service.get(), &ApiServerWebSocketService::eventReceived, this,
                [&](const WebSocketEventEntity& event) {
                    // Event ids count up from 0, so the number applied so far is the id due next.
                    // After a lost event each later one counts as out of order as well.
                    if (event.eventId != QString::number(applied)) {
                        ++outOfOrder;
                    }
                    ++applied;
                    workFor(100);
                });
        QWidget root;
        new ApiServerWebSocketSyncManager(&root, &m_fixture->scope());
        // -1 means no status yet; streaming before the first one would leave the first gap without
        // a start.
        QTRY_VERIFY(lastRefreshMs >= 0);
        streaming = true;
        m_remote->post([this]() {
            m_remote->server().streamRawFrames(kUser, kEvents, [](int index) {
                const QString head = QStringLiteral("{\"type\":\"patient_closed\",\"userId\":\"u\","
                                                    "\"eventId\":\"%1\",\"pad\":\"")
                                         .arg(index);
                // A frame is 300 characters whatever the index: index 0 gives a head of 59, then
                // 239 fillers and the closing 2; index 199999 gives 64, 234 and 2.
                return head + QString(298 - head.size(), QLatin1Char('x')) + QStringLiteral("\"}");
            });
        });
        QTRY_COMPARE_WITH_TIMEOUT(applied, kEvents, 600000);
        streaming = false;
        // The stretch from the last status to the end has no later status to close it, so it is
        // counted here.
        longestGapMs = std::max(longestGapMs, clock.elapsed() - lastRefreshMs);
        QCOMPARE(outOfOrder, 0);
        qInfo("%d events applied in %lld ms; longest time without a renewed heartbeat %lld ms; "
              "peak resident memory %lld MiB (%lld MiB before the stream)",
              kEvents, clock.elapsed(), longestGapMs, peakResidentMiB(), residentBeforeMiB);
    }

    // 3,000,000 pongs that answer no ping: the longest turn of the window's event loop.
    void threeMillionPongs()
    {
        constexpr int kPongs = 3000000;
        bool markerSeen = false;
        connect(m_service.get(), &ApiServerWebSocketService::eventReceived, this,
                [&]() { markerSeen = true; });
        const QString pong =
            QStringLiteral(R"({"timestamp":"2024-03-05T10:00:00.000Z","type":"pong"})");
        const QString marker = QStringLiteral(R"({"type":"patient_closed","userId":"u"})");
        EventLoopGaps gaps;
        QElapsedTimer total;
        total.start();
        gaps.start();
        m_remote->post([this, pong, marker]() {
            m_remote->server().streamRawFrames(kUser, kPongs, [pong, marker](int index) {
                // Only the last frame, index 2,999,999, is the marker. The test relies on pongs
                // not raising eventReceived, as the first event seen ends the measurement.
                return index + 1 < kPongs ? pong : marker;
            });
        });
        QTRY_VERIFY_WITH_TIMEOUT(markerSeen, 600000);
        gaps.stop();
        qInfo("%d pongs read in %lld ms; longest turn %lld us, most processor time in one turn "
              "%lld us",
              kPongs, total.elapsed(), gaps.longestUs(), gaps.mostProcessorUs());
    }
};

QTEST_MAIN(TestWebSocketFloodBenchmark)
#include "tst_web_socket_flood_benchmark.moc"
