/*
 * Drives pushed WebSocket events through the client's service, event manager and media list, and
 * checks or measures how the window's event loop copes. The tests share a pattern: set up a
 * signed-in user and a server, open the channel, queue a burst of events, then let a waiting macro
 * turn the loop until the expected count is reached. A zero-interval timer marks the boundary
 * between turns, so time or bytes can be charged to a single turn. The first test pushes from the
 * fixture's own server, while the other two send from a server on another thread. The channel must
 * be open before the burst is sent.
 */
#include "tests/features/api_server/burst_measures.h"
#include "tests/features/api_server/remote_practice_server.h"
#include "tests/features/patient/patient_test_support.h"

#include "src/features/api_server/application/api_server_web_socket_event_handler.h"
#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/presentation/widgets/api_server_web_socket_event_manager.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/patient/application/patient_current_controller.h"

#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_widget.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <functional>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
const QString kUser = QStringLiteral("dr.martin@example.com");
const QString kPatientId = QStringLiteral("p-open");
constexpr int kListedPictures = 2000;
constexpr int kPushedEvents = 1000;
// An odd number of runs, so the median is a time that was really measured.
constexpr int kRuns = 5;

// Builds the picture record used both in the scripted list answer and in the pushed events, so the
// two have the same shape. Qt::ISODate writes whole seconds, so milliseconds in the date are lost.
QVariantMap mediaRecord(const QString& id, const QDateTime& date)
{
    return {{"id", id},
            {"mimeType", "image/jpeg"},
            {"size", 1000},
            {"mediaDate", date.toString(Qt::ISODate)}};
}

// Takes the list by value, so sorting leaves the caller's order alone. Five values give index 2,
// the middle one; an even count gives the upper of the two middle values. The list must not be
// empty, as index 0 would then be out of range.
template <typename T> T median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

// Set ORVANTA_BENCHMARKS=1 to run the first: 1,000 pictures pushed over the WebSocket for the
// open patient whose list holds 2,000, applied by the event manager. Prints medians.
class TestWebSocketEventsBenchmark : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each run puts the list back to 2,000 pictures, pushes 1,000 more, waits until it holds
    // 3,000, and records the total time and the longest turn.
    void pushedPicturesForALargeOpenList()
    {
        // QSKIP returns from the test, so without the variable no fixture or server is set up.
        if (!qEnvironmentVariableIsSet("ORVANTA_BENCHMARKS")) {
            QSKIP("benchmark: set ORVANTA_BENCHMARKS=1");
        }
        PatientFeatureFixture fixture;
        QVERIFY(fixture.isListening());
        fixture.signInAs(kUser);
        // The patient gets a fixed id because the picture list is read under kPatientId and the
        // pushed events carry the same id.
        const PracticePatient open = fixture.server().addPatient(
            kUser, "Zoé", "Martin", QDateTime::currentDateTimeUtc(), kPatientId);
        const PatientEntity patient{open.id, open.firstName, open.lastName, open.lastModifiedDate};
        PatientCurrentController().setCurrentPatient(patient, fixture.scope());
        ApiServerWebSocketEventHandler::setContextProvider([]() { return nullptr; });
        QWidget root;
        new ApiServerWebSocketEventManager(&root, &fixture.scope());
        const auto service = sl().get<ApiServerWebSocketService>();
        orvanta::waitFor(service->connect());
        QVERIFY(service->hasOpenChannel());
        // The client's side being open does not prove that the server has counted the socket, so
        // wait for that too before anything is pushed.
        QTRY_COMPARE(fixture.server().webSocketCount(kUser), 1);

        const QDateTime start(QDate(2023, 1, 1), QTime(9, 0), Qt::UTC);
        QVariantList listed;
        for (int i = 0; i < kListedPictures; ++i) {
            // Listed pictures are 4 hours apart and run to 30 November 2023. The pushed ones are 7
            // hours apart and end on 19 October, so their dates fall among the listed ones instead
            // of after them. Some dates are equal: pushed picture 4 and listed picture 7 are both
            // 28 hours after the start.
            listed.append(mediaRecord(QStringLiteral("old-%1.jpg").arg(i),
                                      start.addSecs(qint64(i) * 4 * 3600)));
        }
        PracticeRouteScript answer;
        answer.statusCode = 200;
        answer.body = QJsonDocument::fromVariant(QVariantMap{{"media", listed}}).toJson();

        QList<qint64> totalsMs;
        QList<qint64> worstTurnsUs;
        for (int run = 0; run < kRuns; ++run) {
            // Loading the scripted answer again drops the pictures pushed by the previous run, so
            // the runs start from the same size. The check below confirms this before any timing
            // starts.
            fixture.server().scriptRoute(FakePracticeServer::routeGetMedias(), answer);
            const auto pictures = fixture.scope().read(mediaListNotifierProvider(), kPatientId);
            orvanta::waitFor(pictures->refresh());
            QCOMPARE(pictures->state().value().size(), kListedPictures);

            // The longest single turn of the event loop while the events are applied.
            qint64 worstTurnUs = 0;
            QElapsedTimer turn;
            turn.start();
            QTimer ticker;
            ticker.setInterval(0);
            // A zero-interval timer fires about once per pass of the event loop, so the time
            // between two timeouts is the length of one turn, here in microseconds.
            connect(&ticker, &QTimer::timeout, &ticker, [&]() {
                worstTurnUs = std::max(worstTurnUs, turn.nsecsElapsed() / 1000);
                turn.restart();
            });
            QElapsedTimer total;
            // Started before the push loop, so the total also covers building and sending the
            // events.
            total.start();
            for (int i = 0; i < kPushedEvents; ++i) {
                fixture.server().pushEvent(
                    kUser, {{"type", "media_uploaded"},
                            {"deviceId", "workstation-2"},
                            {"patient", QVariantMap{{"id", patient.id},
                                                    {"firstName", patient.firstName},
                                                    {"lastName", patient.lastName},
                                                    {"lastModifiedDate", "2024-03-05T10:00:00Z"}}},
                            {"media", mediaRecord(QStringLiteral("new-%1-%2.jpg").arg(run).arg(i),
                                                  start.addSecs(qint64(i) * 7 * 3600))}});
            }
            // Restarted after the push loop, so the time spent sending is not taken for a long
            // turn.
            turn.restart();
            ticker.start();
            // The macro runs the event loop while it waits, which is what lets the events be
            // applied. It looks at the size at intervals, so the total can run slightly past the
            // moment the last picture arrived.
            QTRY_COMPARE_WITH_TIMEOUT(pictures->state().value().size(),
                                      kListedPictures + kPushedEvents, 30000);
            totalsMs.append(total.elapsed());
            ticker.stop();
            worstTurnsUs.append(worstTurnUs);
        }
        qInfo("median time to apply %d events on a list of %d: %lld ms", kPushedEvents,
              kListedPictures, median(totalsMs));
        qInfo("median of the longest event-loop turn while applying: %lld us",
              median(worstTurnsUs));
        ApiServerWebSocketEventHandler::setContextProvider({});
    }

    // A burst that piles up in the kernel while the window is busy is taken in a part per turn
    // of the event loop: no turn parses more than about what the socket's read buffer holds,
    // and a message of nearly the largest size allowed, sent behind the burst, still arrives
    // whole. The server runs on a thread of its own, as a remote server would, so that its
    // writes do not wait for this thread's reads.
    void aBurstIsTakenInAPartPerTurn()
    {
        PatientFeatureFixture fixture;
        fixture.signInAs(kUser);
        RemotePracticeServer remote;
        QVERIFY(remote.isListening());
        QVERIFY(openChannelToRemote(remote, kUser));
        const auto service = sl().get<ApiServerWebSocketService>();
        // The service's own socket, so the test counts the very messages the service receives.
        auto* socket = service->findChild<QWebSocket*>();
        QVERIFY(socket);

        // The fixed part of the text is 37 characters, so a small message has 337 and the burst
        // comes to about 13.5 MB. The large one ends 63 below kMaxMessageBytes. The text is plain
        // ASCII, so its character count is also its byte count.
        const QString small = QStringLiteral(R"({"type":"patient_closed","userId":"%1"})")
                                  .arg(QString(300, QLatin1Char('u')));
        const QString large =
            QStringLiteral(R"({"type":"patient_closed","userId":"%1"})")
                .arg(QString(ApiServerWebSocketService::kMaxMessageBytes - 100, QLatin1Char('u')));
        constexpr int kSmall = 40000;
        qint64 bytesThisTurn = 0;
        qint64 mostBytesInOneTurn = 0;
        int received = 0;
        qsizetype largestReceived = 0;
        connect(socket, &QWebSocket::textMessageReceived, this, [&](const QString& text) {
            ++received;
            largestReceived = std::max(largestReceived, text.size());
            // Messages delivered within the same turn add up here until the ticker clears the sum,
            // so the peak shows how much one turn took in.
            bytesThisTurn += text.size();
            mostBytesInOneTurn = std::max(mostBytesInOneTurn, bytesThisTurn);
            if (received == 1) {
                // This window is busy for a moment while the server goes on sending.
                QThread::msleep(1000);
            }
        });
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, &ticker, [&]() { bytesThisTurn = 0; });
        ticker.start();
        remote.post([&]() {
            for (int i = 0; i < kSmall; ++i) {
                remote.server().sendRawFrame(kUser, small);
            }
            remote.server().sendRawFrame(kUser, large);
        });
        QTRY_COMPARE_WITH_TIMEOUT(received, kSmall + 1, 60000);
        // Only the large message has this length, so an equal size shows that it arrived in full.
        QCOMPARE(largestReceived, large.size());
        // One read, one turn: at most the largest frame allowed and its header.
        QVERIFY2(mostBytesInOneTurn <= ApiServerWebSocketService::kMaxMessageBytes + 14,
                 qPrintable(QString::number(mostBytesInOneTurn)));
        QVERIFY(service->hasOpenChannel());
    }

    // Another workstation imports 20,000 pictures for the open patient: every event is
    // applied and announced, the window keeps turning, and at most five toasts live at once.
    // The longest turn and the memory are printed, not asserted.
    void aBurstOfPushedPicturesKeepsTheWindowTurning()
    {
        // The full burst with ORVANTA_BENCHMARKS=1; a tenth of it in the suite.
        const int kBurst = qEnvironmentVariableIsSet("ORVANTA_BENCHMARKS") ? 20000 : 2000;
        ToastWidget::setAnimationsEnabled(false);
        PatientFeatureFixture fixture;
        fixture.signInAs(kUser);
        RemotePracticeServer remote;
        QVERIFY(remote.isListening());
        // Points the client at the remote server instead of the fixture's. This has to come before
        // the connection is opened and the list is read.
        sl().get<ApiServerConfig>()->setServerIp(RemotePracticeServer::kAddress);
        PracticePatient open;
        // The server belongs to another thread, so it is reached through run and post. The result
        // is used on the next line, so this call has to finish first.
        remote.run([&]() {
            open = remote.server().addPatient(kUser, "Zoé", "Martin",
                                              QDateTime::currentDateTimeUtc(), kPatientId);
        });
        const PatientEntity patient{open.id, open.firstName, open.lastName, open.lastModifiedDate};
        PatientCurrentController().setCurrentPatient(patient, fixture.scope());
        QWidget window;
        window.resize(900, 600);
        auto* toasts = new ToastHost(&window);
        // A child widget counts as visible only while its window is shown, so with a hidden window
        // the count of visible toasts would stay at zero.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ApiServerWebSocketEventHandler::setContextProvider([&window]() { return &window; });
        int mostAlive = 0;
        int shown = 0;
        connect(toasts, &ToastHost::toastShown, toasts, [&]() {
            ++shown;
            // Evicted toasts are hidden at once and deleted when the loop next gets to it.
            const QList<ToastWidget*> children = toasts->findChildren<ToastWidget*>();
            const auto visible = std::count_if(children.begin(), children.end(),
                                               [](ToastWidget* t) { return t->isVisible(); });
            mostAlive = std::max(mostAlive, static_cast<int>(visible));
        });
        new ApiServerWebSocketEventManager(&window, &fixture.scope());
        const auto service = sl().get<ApiServerWebSocketService>();
        orvanta::waitFor(service->connect());
        QVERIFY(service->hasOpenChannel());
        QTRY_COMPARE(remote.webSocketCount(kUser), 1);
        const auto pictures = fixture.scope().read(mediaListNotifierProvider(), kPatientId);
        // The final check expects exactly kBurst pictures, so the list must be loaded, and still
        // empty, before the burst begins.
        QTRY_VERIFY(pictures->state().hasData());

        const QDateTime start(QDate(2023, 1, 1), QTime(9, 0), Qt::UTC);
        const QVariantMap patientRecord{{"id", patient.id},
                                        {"firstName", patient.firstName},
                                        {"lastName", patient.lastName},
                                        {"lastModifiedDate", "2024-03-05T10:00:00Z"}};
        // The other workstation's import is sent while this window turns.
        remote.post([&]() {
            for (int i = 0; i < kBurst; ++i) {
                remote.server().pushEvent(
                    kUser, {{"type", "media_uploaded"},
                            {"deviceId", "workstation-2"},
                            {"patient", patientRecord},
                            {"media", mediaRecord(QStringLiteral("burst-%1.jpg").arg(i),
                                                  start.addSecs(qint64(i) * 60))}});
            }
        });
        qint64 worstTurnUs = 0;
        // Processor time of the longest turn, which need not be the highest of any turn. If one
        // turn lasts 120 ms with 20 ms of processor time and another 60 ms with 55 ms, this holds
        // 20 ms and mostCpuInATurnUs holds 55 ms.
        qint64 worstTurnCpuUs = 0;
        qint64 mostCpuInATurnUs = 0;
        QList<qint64> turnsUs;
        QElapsedTimer turn;
        qint64 turnStartCpuUs = EventLoopGaps::processorUs();
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, &ticker, [&]() {
            const qint64 us = turn.nsecsElapsed() / 1000;
            const qint64 nowCpuUs = EventLoopGaps::processorUs();
            const qint64 cpuUs = nowCpuUs - turnStartCpuUs;
            if (us > worstTurnUs) {
                worstTurnUs = us;
                worstTurnCpuUs = cpuUs;
            }
            mostCpuInATurnUs = std::max(mostCpuInATurnUs, cpuUs);
            turnsUs.append(us);
            turn.restart();
            turnStartCpuUs = nowCpuUs;
        });
        QElapsedTimer total;
        total.start();
        turn.start();
        ticker.start();
        QTRY_COMPARE_WITH_TIMEOUT(pictures->state().value().size(), kBurst, 240000);
        ticker.stop();
        const qint64 totalMs = total.elapsed();
        // The list reaching its size does not show that the last toast has appeared, so the toasts
        // are waited for separately.
        QTRY_COMPARE(shown, kBurst);
        // An exact comparison: the burst must fill the host to its limit and never go past it.
        QCOMPARE(mostAlive, ToastHost::kMaxToasts);
        QCOMPARE(toasts->toasts().size(), ToastHost::kMaxToasts);
        // The percentile below is read by index, so the turns must be in order: with 1,000 turns
        // it takes index 990.
        std::sort(turnsUs.begin(), turnsUs.end());
        qInfo("%d pushed pictures applied in %lld ms; event-loop turns: median %lld us, 99th "
              "percentile %lld us, longest %lld us (%lld us of it on the processor), %lld over "
              "100 ms; most processor time in one turn %lld us; peak resident memory %lld MiB",
              kBurst, totalMs, median(turnsUs), turnsUs.at(turnsUs.size() * 99 / 100), worstTurnUs,
              worstTurnCpuUs,
              static_cast<long long>(std::count_if(turnsUs.begin(), turnsUs.end(),
                                                   [](qint64 us) { return us > 100000; })),
              mostCpuInATurnUs, peakResidentMiB());
        // The provider holds the address of window, a local of this test, so it is replaced before
        // window is destroyed.
        ApiServerWebSocketEventHandler::setContextProvider({});
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included after the
// class.
QTEST_MAIN(TestWebSocketEventsBenchmark)
#include "tst_web_socket_events_benchmark.moc"
