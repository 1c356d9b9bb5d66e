/*
 * Exercises the client's WebSocket channel service against a fake practice server that records
 * requests and sends frames on demand. Before each test a new fixture signs a user in and a new
 * service is built from the locator's parts and a hand-driven clock. Most tests open the channel,
 * push raw text from the server's side, then compare the service's signals, its connection state,
 * the server's request list and the log. Frames are read in the order sent, so a later frame's
 * delivery shows that an earlier one was handled, which is how the tests prove that something was
 * dropped. The service reaches its outcomes asynchronously, so checks that depend on the network
 * poll instead of comparing at once.
 */
#include "tests/features/patient/patient_test_support.h"

#include "platform/time/clock.h"
#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "src/features/auth/domain/repositories/i_auth_repository.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/auth/domain/usecases/get_forced_user_id_use_case.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
// The user signed in before each test, and the key under which the server counts sockets and
// addresses frames.
const QString kUser = QStringLiteral("dr.martin@example.com");

QString frame(const QVariantMap& object)
{
    // toJson yields UTF-8 bytes, so they are decoded as such; the accented first name below would
    // be damaged by a Latin-1 conversion.
    return QString::fromUtf8(QJsonDocument::fromVariant(object).toJson(QJsonDocument::Compact));
}

QVariantMap patientRecord()
{
    return {{"id", "p-1"},
            {"firstName", "Zoé"},
            {"lastName", "Martin"},
            {"lastModifiedDate", "2024-03-05T10:00:00Z"}};
}

// Builds a complete patient event. An empty id leaves the eventId key out altogether instead of
// sending an empty string, and the type can be replaced to try names the parser does not know.
QString eventFrame(const QString& eventId, const QString& type = QStringLiteral("patient_created"))
{
    QVariantMap event{{"type", type}, {"userId", kUser}, {"patient", patientRecord()}};
    if (!eventId.isEmpty()) {
        event.insert(QStringLiteral("eventId"), eventId);
    }
    return frame(event);
}

// An event without an id: it is always delivered, so once it is, every frame sent before it
// has been read.
const QString kMarker = QStringLiteral(R"({"type":"patient_closed","userId":"marker"})");

// The cloud account of a test: its e-mail, or a failure that is not a std::exception.
class ScriptedAuthRepository : public IAuthRepository {
public:
    // Unset, reading the account throws; a test sets it later to let the same service succeed.
    std::optional<QString> email;
    QCoro::Task<> login(QString, QString) override { co_return; }
    QCoro::Task<bool> loginWithSavedToken() override { co_return false; }
    QCoro::Task<> logout() override { co_return; }
    std::optional<QString> getCurrentUserEmail() const override
    {
        if (!email) {
            // An int does not derive from std::exception, so only a catch-all handler can stop it.
            throw 42;
        }
        return email;
    }
    std::optional<QString> getCurrentUserUid() const override { return std::nullopt; }
};
} // namespace

class TestApiServerWebSocket : public QObject {
    Q_OBJECT

private:
    // Must exist before anything is taken from the locator, because it sets up the signed-in user
    // and the server the service connects to.
    std::unique_ptr<PatientFeatureFixture> m_fixture;
    // Moves only by advanceMs, so the tests can reach the exact edge of the duplicate window
    // without waiting.
    std::shared_ptr<VirtualClock> m_clock;
    // The service under test, built separately from the one the locator hands out; only the
    // sign-out cleanup test uses the locator's.
    std::shared_ptr<ApiServerWebSocketService> m_service;

    // True only when both ends agree: the service reports connected and the server counts exactly
    // one socket for kUser. The server may register its end a little later, hence the wait. A
    // leftover socket would make the count 2 and fail the call, so tests that reconnect let the
    // old one go first. Tests that sign in as somebody else can't use this.
    bool connectNow()
    {
        orvanta::waitFor(m_service->connect());
        return m_service->connectionState().isConnected() &&
               QTest::qWaitFor([&]() { return m_fixture->server().webSocketCount(kUser) == 1; });
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PatientFeatureFixture>();
        QVERIFY(m_fixture->isListening());
        m_fixture->signInAs(kUser);
        m_clock = std::make_shared<VirtualClock>();
        m_service = std::make_shared<ApiServerWebSocketService>(
            sl().get<ApiServerConfig>(), sl().get<GetCurrentIdUseCase>(),
            sl().get<ILogRepository>(), m_clock);
    }

    void cleanup()
    {
        // The service is released before the fixture that supplied its configuration, user lookup
        // and log.
        m_service.reset();
        m_fixture.reset();
    }

    void pingsAreAnsweredWithPongs()
    {
        QVERIFY(connectNow());
        QCOMPARE(m_service->channelUserId(), kUser);
        const auto request = m_fixture->server().requestsFor(FakePracticeServer::routeWebSocket());
        QCOMPARE(request.size(), 1);
        QCOMPARE(request.constFirst().queryValue(QStringLiteral("userId")), kUser);
        // The spy is in place before the ping goes out, so the answer can't be missed.
        QSignalSpy pongs(m_service.get(), &ApiServerWebSocketService::pongReceived);
        m_service->sendPing();
        QTRY_COMPARE(pongs.size(), 1);
        QCOMPARE(m_fixture->server().receivedFrames().constLast().text,
                 QStringLiteral("{\"type\":\"ping\"}"));
    }

    void aPongWithAnEventIdIsOnlyAPong()
    {
        QVERIFY(connectNow());
        // With automatic answers off, the only pong is the one sent by hand below. The ping is
        // still needed, since a pong that answers none would be dropped.
        m_fixture->server().setAnswerPings(false);
        m_service->sendPing();
        QSignalSpy pongs(m_service.get(), &ApiServerWebSocketService::pongReceived);
        QSignalSpy events(m_service.get(), &ApiServerWebSocketService::eventReceived);
        m_fixture->server().sendRawFrame(kUser, R"({"type":"pong","eventId":"e1"})");
        // The event carries the same id as the pong before it and must still arrive: a pong's id
        // is not entered among the remembered event ids.
        m_fixture->server().sendRawFrame(kUser, eventFrame(QStringLiteral("e1")));
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(pongs.size(), 1);
    }

    void anEventIdCountsOnceWithinFiveMinutes()
    {
        QVERIFY(connectNow());
        QSignalSpy events(m_service.get(), &ApiServerWebSocketService::eventReceived);
        FakePracticeServer& server = m_fixture->server();
        server.sendRawFrame(kUser, eventFrame(QStringLiteral("e1")));
        server.sendRawFrame(kUser, eventFrame(QStringLiteral("e1")));
        server.sendRawFrame(kUser, eventFrame(QString()));
        server.sendRawFrame(kUser, eventFrame(QString()));
        // Four frames, three events: the second e1 is dropped, while both frames without an id
        // pass. As the repeat was sent ahead of those two, their arrival shows it had already been
        // read.
        QTRY_COMPARE(events.size(), 3);
        // Each frame is read before the clock moves on: the marker behind it shows it was.
        m_clock->advanceMs(ApiServerWebSocketService::kDuplicateWindowMs);
        // The age of e1 now equals the window exactly, which still counts as a duplicate, so the
        // fourth event is the marker.
        server.sendRawFrame(kUser, eventFrame(QStringLiteral("e1")));
        server.sendRawFrame(kUser, kMarker);
        QTRY_COMPARE(events.size(), 4);
        QCOMPARE(events.constLast().constFirst().value<WebSocketEventEntity>().userId,
                 QStringLiteral("marker"));
        // One millisecond past the window e1 is new again. The repeat dropped just before did not
        // restart its window, or e1 would be dropped here too.
        m_clock->advanceMs(1);
        server.sendRawFrame(kUser, eventFrame(QStringLiteral("e2")));
        server.sendRawFrame(kUser, eventFrame(QStringLiteral("e1")));
        server.sendRawFrame(kUser, kMarker);
        // The four events so far plus e2, e1 and the marker make 7, which puts e2 at index 4 and
        // e1 at index 5.
        QTRY_COMPARE(events.size(), 7);
        QCOMPARE(events.at(4).constFirst().value<WebSocketEventEntity>().eventId,
                 QStringLiteral("e2"));
        QCOMPARE(events.at(5).constFirst().value<WebSocketEventEntity>().eventId,
                 QStringLiteral("e1"));
        const auto first = events.constFirst().constFirst().value<WebSocketEventEntity>();
        QCOMPARE(first.type, WebSocketEventType::PatientCreated);
        QCOMPARE(first.patient->lastName, QStringLiteral("Martin"));
    }

    void atMost500IdsAreRemembered()
    {
        QVERIFY(connectNow());
        QSignalSpy events(m_service.get(), &ApiServerWebSocketService::eventReceived);
        // The bound is inclusive, so one id more than the service remembers is sent: id-0 to
        // id-500, which pushes out id-0, the oldest.
        for (int i = 0; i <= ApiServerWebSocketService::kRememberedEventIds; ++i) {
            m_fixture->server().sendRawFrame(kUser, eventFrame(QStringLiteral("id-%1").arg(i)));
        }
        // id-1 has to be repeated before id-0: accepting id-0 again adds an id to a full memory,
        // which would push out id-1 and let it through as well.
        m_fixture->server().sendRawFrame(kUser, eventFrame(QStringLiteral("id-1")));
        m_fixture->server().sendRawFrame(kUser, eventFrame(QStringLiteral("id-0")));
        // 501 first deliveries plus the forgotten id-0 give 502; id-1 is still remembered and adds
        // nothing.
        QTRY_COMPARE(events.size(), 502);
    }

    void aMalformedFrameIsLoggedAndSkipped_data()
    {
        // Each row pairs a frame with a piece of the error text its log entry must contain, so a
        // frame rejected for the wrong reason fails the test.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("failure");
        QTest::newRow("not JSON") << "{not json"
                                  << "FormatException";
        QTest::newRow("not an object") << "[1,2]"
                                       << "Expected JSON object";
        // Type names are matched with their letter case, and the error repeats the name as it was
        // received.
        QTest::newRow("type in other letter case")
            << eventFrame("x", "Patient_Created") << "Unknown WebSocketEventType: Patient_Created";
        QTest::newRow("no user id") << R"({"type":"patient_closed"})"
                                    << "userId";
        QTest::newRow("patient without last name")
            << R"({"type":"patient_created","userId":"u","patient":{"id":"p","firstName":"A","lastModifiedDate":"x"}})"
            << "lastName";
    }

    void aMalformedFrameIsLoggedAndSkipped()
    {
        QFETCH(QString, text);
        QFETCH(QString, failure);
        QVERIFY(connectNow());
        QSignalSpy events(m_service.get(), &ApiServerWebSocketService::eventReceived);
        m_fixture->server().sendRawFrame(kUser, text);
        // A good frame behind the bad one shows that reading went on. Its null patient is allowed
        // and arrives as an empty optional.
        m_fixture->server().sendRawFrame(
            kUser, R"({"type":"patient_closed","userId":"u","patient":null})");
        QTRY_COMPARE(events.size(), 1);
        QVERIFY(!events.constFirst().constFirst().value<WebSocketEventEntity>().patient);
        const auto entries = m_fixture->log().entries(RecordingLogRepository::Level::Exception);
        // Exactly one entry: the bad frame is logged once, and the good one adds no exception.
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.constFirst().message,
                 QStringLiteral("ApiServerWebSocketService: Error parsing message"));
        QVERIFY2(entries.constFirst().errorText().contains(failure),
                 qPrintable(entries.constFirst().errorText()));
        QVERIFY(m_service->hasOpenChannel());
    }

    void connectWithoutAddressOrUser()
    {
        // A default configuration has no server address. Connecting then just leaves the service
        // disconnected, which is not treated as an error.
        ApiServerWebSocketService unconfigured(std::make_shared<ApiServerConfig>(),
                                               sl().get<GetCurrentIdUseCase>(),
                                               sl().get<ILogRepository>());
        orvanta::waitFor(unconfigured.connect());
        QCOMPARE(unconfigured.connectionState(), WebSocketConnectionState::disconnected());

        // With an address but no user the outcome differs: an error state with a message. Neither
        // case may send a request or write to the log.
        sl().get<CurrentUserService>()->setUserId(QString());
        orvanta::waitFor(m_service->connect());
        QCOMPARE(m_service->connectionState().kind, WebSocketConnectionState::Kind::Error);
        QVERIFY(!m_service->connectionState().message.isEmpty());
        QVERIFY(m_fixture->server().requestsFor(FakePracticeServer::routeWebSocket()).isEmpty());
        QCOMPARE(m_fixture->log().count(), 0);
    }

    void connectWhileConnectedKeepsTheChannel()
    {
        QVERIFY(connectNow());
        const WebSocketConnectionState state = m_service->connectionState();
        // The address changes under an open channel. A second connect must not act on it: the
        // state stays equal to the one saved before, and the server has still seen a single
        // request.
        sl().get<ApiServerConfig>()->setServerIp(QStringLiteral("127.0.0.2"));
        orvanta::waitFor(m_service->connect());
        QCOMPARE(m_service->connectionState(), state);
        QCOMPARE(m_fixture->server().requestsFor(FakePracticeServer::routeWebSocket()).size(), 1);
    }

    void theServerClosingTheSocketEndsTheChannel()
    {
        QVERIFY(connectNow());
        // Kept because the disconnected state reports when the lost channel had been opened.
        const QDateTime openedAt = m_service->connectionState().connectedAt;
        m_fixture->server().closeWebSockets();
        QTRY_COMPARE(m_service->connectionState(),
                     WebSocketConnectionState::disconnected(openedAt));
        QVERIFY(!m_service->hasOpenChannel());
        // A channel ended by the server leaves nothing behind that blocks the next connect.
        QVERIFY(connectNow());
    }

    void aRefusedConnectionIsAnError()
    {
        // Nothing listens any more, so the attempt fails; the failure ends up in the state, and
        // connect itself finishes normally.
        m_fixture->server().close();
        orvanta::waitFor(m_service->connect());
        QCOMPARE(m_service->connectionState().kind, WebSocketConnectionState::Kind::Error);
        QVERIFY(!m_service->hasOpenChannel());
    }

    void aSignOutDuringAPendingConnectLeavesNoSocket()
    {
        PracticeRouteScript slow;
        // Holds back the handshake's answer long enough for the sign-out to happen while both
        // connects are pending.
        slow.delayMs = 400;
        m_fixture->server().scriptRoute(FakePracticeServer::routeWebSocket(), slow);
        auto first = m_service->connect();
        // Joins the attempt under way instead of starting its own, as the single request counted
        // below shows.
        auto second = m_service->connect();
        QVERIFY(m_service->connectionState().isConnecting());
        // Disconnecting and changing the user in mid-attempt must win over the late answer: both
        // connects finish, the state is plainly disconnected and the server is left with no socket
        // for the old user.
        m_service->disconnect();
        sl().get<CurrentUserService>()->setUserId(QStringLiteral("next.user@example.com"));
        orvanta::waitFor(std::move(first));
        orvanta::waitFor(std::move(second));
        QCOMPARE(m_service->connectionState(), WebSocketConnectionState::disconnected());
        QVERIFY(!m_service->hasOpenChannel());
        QCOMPARE(m_fixture->server().requestsFor(FakePracticeServer::routeWebSocket()).size(), 1);
        QTRY_COMPARE(m_fixture->server().webSocketCount(kUser), 0);

        // The next attempt opens the channel with the next user's id.
        m_fixture->server().clearScripts();
        orvanta::waitFor(m_service->connect());
        QVERIFY(m_service->hasOpenChannel());
        QCOMPARE(m_service->channelUserId(), QStringLiteral("next.user@example.com"));
    }

    void reconnectSucceedsOnlyWithANewSocket()
    {
        QVERIFY(connectNow());
        // Reconnecting replaces an open channel: a second request reaches the server, and the
        // count returns to 1 once the old socket is gone.
        QVERIFY(orvanta::waitFor(m_service->reconnect()));
        QTRY_COMPARE(m_fixture->server().requestsFor(FakePracticeServer::routeWebSocket()).size(),
                     2);
        QTRY_COMPARE(m_fixture->server().webSocketCount(kUser), 1);

        PracticeRouteScript refusal;
        // The server now refuses the upgrade, so reconnect returns false; the channel that was
        // open before does not count as success.
        refusal.statusCode = 503;
        m_fixture->server().scriptRoute(FakePracticeServer::routeWebSocket(), refusal);
        QVERIFY(!orvanta::waitFor(m_service->reconnect()));
        QCOMPARE(m_service->connectionState().kind, WebSocketConnectionState::Kind::Error);
    }

    void aLongEventIdIsNotRemembered_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("delivered");
        // Each id is sent twice. At 256 characters the repeat is recognised and one event arrives;
        // at 257 the id is not stored, so both do.
        QTest::newRow("256 characters: remembered") << 256 << 1;
        QTest::newRow("257 characters: delivered each time") << 257 << 2;
    }

    void aLongEventIdIsNotRemembered()
    {
        QFETCH(int, length);
        QFETCH(int, delivered);
        QVERIFY(connectNow());
        QSignalSpy events(m_service.get(), &ApiServerWebSocketService::eventReceived);
        const QString id(length, QLatin1Char('x'));
        m_fixture->server().sendRawFrame(kUser, eventFrame(id));
        m_fixture->server().sendRawFrame(kUser, eventFrame(id));
        m_fixture->server().sendRawFrame(kUser, kMarker);
        // The marker adds one: 2 events for the 256-character id, 3 for the longer one. Waiting
        // for it ensures the second frame has been read before the count is trusted.
        QTRY_COMPARE(events.size(), delivered + 1);
        QCOMPARE(events.constFirst().constFirst().value<WebSocketEventEntity>().eventId, id);
    }

    // The channel names the user as the REST paths do: ' and ! stay as they are.
    void theAddressEncodesTheUserIdAsTheRestPaths()
    {
        // The id mixes characters that percent-encoders treat differently: here only @ changes, to
        // %40, while the quote, exclamation mark and brackets stay.
        const QString user = QStringLiteral("o'neil!(dr)@example.com");
        m_fixture->signInAs(user);
        orvanta::waitFor(m_service->connect());
        QVERIFY(m_service->hasOpenChannel());
        QTRY_COMPARE(m_fixture->server().webSocketCount(user), 1);
        // Reading the patient list sends the REST request whose path is compared with the
        // channel's address. Waiting until it has loaded ensures the server has recorded it.
        const auto list = m_fixture->scope().read(patientListNotifierProvider());
        QTRY_VERIFY(!list->state().isLoading());

        const QByteArray encoded = "o'neil!(dr)%40example.com";
        const auto channel = m_fixture->server().requestsFor(FakePracticeServer::routeWebSocket());
        QCOMPARE(channel.size(), 1);
        QCOMPARE(channel.constFirst().target, "/api/ws?userId=" + encoded);
        const auto rest = m_fixture->server().requestsFor(FakePracticeServer::routeGetPatients());
        QCOMPARE(rest.size(), 1);
        QCOMPARE(rest.constFirst().rawPath, "/api/users/" + encoded + "/patients");
    }

    // Only pongs that answer a ping are handed on: a server sending them unasked costs nothing.
    // The first frame after a ping, whatever it is, answers it.
    void pongsThatAnswerNoPingAreDropped()
    {
        QVERIFY(connectNow());
        m_fixture->server().setAnswerPings(false);
        QSignalSpy pongs(m_service.get(), &ApiServerWebSocketService::pongReceived);
        QSignalSpy answers(m_service.get(), &ApiServerWebSocketService::pingAnswered);
        QSignalSpy events(m_service.get(), &ApiServerWebSocketService::eventReceived);
        const QString pong = QStringLiteral(R"({"type":"pong"})");
        // No ping is outstanding, so this pong raises neither signal; the marker's arrival shows
        // it was read.
        m_fixture->server().sendRawFrame(kUser, pong);
        m_fixture->server().sendRawFrame(kUser, kMarker);
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(pongs.size(), 0);
        QCOMPARE(answers.size(), 0);

        // Two pings against three pongs: each ping allows one pong through, so the third is
        // dropped.
        m_service->sendPing();
        m_service->sendPing();
        for (int i = 0; i < 3; ++i) {
            m_fixture->server().sendRawFrame(kUser, pong);
        }
        m_fixture->server().sendRawFrame(kUser, kMarker);
        QTRY_COMPARE(events.size(), 2);
        QCOMPARE(pongs.size(), 2);
        // The first frame after the pings answers both at once, so pingAnswered fires a single
        // time although two pongs are handed on.
        QCOMPARE(answers.size(), 1);
    }

    void tooLargeMessagesCloseTheChannel_data()
    {
        QTest::addColumn<bool>("pongBetween");
        QTest::newRow("nothing else on the channels") << false;
        // Answering a ping must not count as recovery; if it did, each new oversized message would
        // be logged as a new start.
        QTest::newRow("each channel answers a ping first") << true;
    }

    // A message over 1 MiB is refused: the channel closed, and the next attempt opens a new
    // one. A server that sends one on every new channel is logged when that starts, and when a
    // channel takes an event within the limit again; not at every reconnection, even when each
    // channel answers the heartbeat's ping before its message too large.
    void tooLargeMessagesCloseTheChannel()
    {
        QFETCH(bool, pongBetween);
        constexpr int kClosedChannels = 6;
        // Two MiB of filler in the user id, twice the limit, in a frame that would otherwise be a
        // valid event.
        const QString large = QStringLiteral(R"({"type":"patient_closed","userId":"%1"})")
                                  .arg(QString(2 * 1024 * 1024, QLatin1Char('u')));
        const QString started =
            QStringLiteral("ApiServerWebSocketService: Message too large, channel closed");
        for (int i = 0; i < kClosedChannels; ++i) {
            QVERIFY(connectNow());
            if (pongBetween) {
                // A new spy for each channel, so the expected count is 1 in every round.
                QSignalSpy pongs(m_service.get(), &ApiServerWebSocketService::pongReceived);
                m_service->sendPing();
                QTRY_COMPARE(pongs.size(), 1);
            }
            m_fixture->server().sendRawFrame(kUser, large);
            QTRY_VERIFY(!m_service->hasOpenChannel());
            QCOMPARE(m_service->connectionState().kind,
                     WebSocketConnectionState::Kind::Disconnected);
            // The server's end has to be gone before the next round, because connectNow accepts
            // exactly one socket.
            QTRY_COMPARE(m_fixture->server().webSocketCount(kUser), 0);
            // Compared after every round, so the whole log must still be the single line written
            // for the first closed channel.
            QCOMPARE(m_fixture->log().messages(), QStringList({started}));
        }

        QSignalSpy events(m_service.get(), &ApiServerWebSocketService::eventReceived);
        QVERIFY(connectNow());
        // A small event on a channel that stays open ends the series. Only now is the second line
        // written, with the 6 channels closed in the loop.
        m_fixture->server().sendRawFrame(kUser, kMarker);
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(m_fixture->log().messages(),
                 QStringList({started, "ApiServerWebSocketService: Messages within the size "
                                       "limit again; channels closed for a message too large: 6"}));
    }

    // A service that goes while its attempt waits for the server's answer (the end of the
    // program) ends the attempt, and a second connect waiting for it, before it is gone.
    void aServiceDestroyedDuringAnAttemptEndsIt()
    {
        PracticeRouteScript silent;
        // The handshake never completes, so nothing but the service's destruction can end the
        // attempt during the test.
        silent.neverAnswer = true;
        m_fixture->server().scriptRoute(FakePracticeServer::routeWebSocket(), silent);
        // Sole ownership lets reset() below destroy the service at a known moment.
        auto service = std::make_unique<ApiServerWebSocketService>(
            sl().get<ApiServerConfig>(), sl().get<GetCurrentIdUseCase>(),
            sl().get<ILogRepository>(), m_clock);
        // Everything is passed as parameters, which are copied into the coroutine's frame. The
        // shared flag therefore outlives the service and can be read after it is gone.
        const auto connectAndNote = [](ApiServerWebSocketService* channel,
                                       std::shared_ptr<bool> ended) -> QCoro::Task<> {
            co_await channel->connect();
            *ended = true;
        };
        const auto first = std::make_shared<bool>(false);
        const auto second = std::make_shared<bool>(false);
        fireAndForget(connectAndNote(service.get(), first));
        fireAndForget(connectAndNote(service.get(), second));
        // Waits until the request has reached the server, so the attempt really is waiting for an
        // answer. One request for two calls shows that the second waits on the first.
        QTRY_COMPARE(m_fixture->server().requestsFor(FakePracticeServer::routeWebSocket()).size(),
                     1);
        QVERIFY(!*first && !*second);
        service.reset();
        // No event loop turn lies between the reset and these checks, so both coroutines must have
        // finished inside the destructor.
        QVERIFY(*first);
        QVERIFY(*second);
    }

    // Whatever the failure of an attempt, the service is left where the keeper starts again.
    void anAttemptFailingWithAnyFailureCanBeRepeated()
    {
        // With no current user set, the lookup falls through to the scripted account, whose e-mail
        // is still unset and which therefore throws.
        sl().get<CurrentUserService>()->setUserId(QString());
        auto account = std::make_shared<ScriptedAuthRepository>();
        auto currentId = std::make_shared<GetCurrentIdUseCase>(
            sl().get<GetForcedUserIdUseCase>(), sl().get<CurrentUserService>(), account);
        ApiServerWebSocketService service(sl().get<ApiServerConfig>(), currentId,
                                          sl().get<ILogRepository>(), m_clock);
        fireAndForget(service.connect());
        QTRY_COMPARE(service.connectionState().kind, WebSocketConnectionState::Kind::Error);
        // The thrown int carries no text, so the state gets a general message.
        QCOMPARE(service.connectionState().message, QStringLiteral("Unknown error"));

        // The same service is used again: the failed attempt must not still count as pending, or
        // this connect would never open a channel.
        account->email = kUser;
        fireAndForget(service.connect());
        QTRY_VERIFY(service.hasOpenChannel());
        QVERIFY(service.connectionState().isConnected());
        QCOMPARE(service.channelUserId(), kUser);
    }

    void signOutClosesTheLocatorsChannel()
    {
        // Taken from the locator because sign-out cleanup acts on that instance, not on m_service,
        // which stays unconnected here.
        const auto service = sl().get<ApiServerWebSocketService>();
        orvanta::waitFor(service->connect());
        QVERIFY(service->hasOpenChannel());
        SignOutCleanup::run();
        // The service's side is closed as soon as the cleanup returns; the server notices a little
        // later, so its count is polled.
        QVERIFY(!service->hasOpenChannel());
        QTRY_COMPARE(m_fixture->server().webSocketCount(kUser), 0);
    }
};

// Supplies main with an application object, whose event loop the sockets and the polling checks
// depend on.
QTEST_MAIN(TestApiServerWebSocket)
#include "tst_api_server_web_socket.moc"
