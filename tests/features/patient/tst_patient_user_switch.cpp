// Another user taking the place of the held one after sign-in (the remembered cloud user after a
// forced id): the patient list and the picture lists that exist load again under the new id,
// the WebSocket channel opened with the previous id closes and opens again with the new one,
// and the server is told of the new user.
#include "tests/features/patient/patient_test_support.h"

#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "testing/practice_server/picture_renditions.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
const QString kForcedId = QStringLiteral("poste-12");
const QString kEmail = QStringLiteral("dr.martin@example.com");
const QString kSharedPatientId = QStringLiteral("p-1");
// An upper limit only, as the QTRY macros go on as soon as the condition holds. It has to stay
// well above the 1500 ms delay scripted below.
constexpr int kWaitMs = 15000;

// Gives an empty list while there is no value, so a polling comparison simply keeps waiting during
// a load.
QStringList fullNames(const std::shared_ptr<PatientListNotifier>& list)
{
    QStringList names;
    if (const QList<PatientEntity>* patients = list->state().valueOrNull()) {
        for (const PatientEntity& patient : *patients) {
            names.append(patient.fullName());
        }
    }
    return names;
}

// Returns -1 while there is no value, which keeps a list still loading apart from a loaded list
// with 0 pictures.
qsizetype pictureCount(const std::shared_ptr<MediaListNotifier>& list)
{
    const QList<MediaEntity>* pictures = list->state().valueOrNull();
    return pictures ? pictures->size() : -1;
}
} // namespace

// Calls signInAs twice with no sign-out in between, so the existing holders are expected to stay
// and change user, not to be replaced.
class TestPatientUserSwitch : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PatientFeatureFixture> m_fixture;

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PatientFeatureFixture>();
        QVERIFY(m_fixture->isListening());
        FakePracticeServer& server = m_fixture->server();
        // Both users have a patient under the same id; only the user id tells them apart.
        server.addPatient(kForcedId, QStringLiteral("Anne"), QStringLiteral("Durand"),
                          QDateTime::currentDateTimeUtc(), kSharedPatientId);
        server.addMedia(kForcedId, kSharedPatientId, QStringLiteral("durand.jpg"),
                        makeSampleJpeg(QSize(32, 32), Qt::red));
        server.addPatient(kEmail, QStringLiteral("Zoé"), QStringLiteral("Martin"),
                          QDateTime::currentDateTimeUtc(), kSharedPatientId);
        // Three pictures against one for the forced id: the count alone tells whose answer is
        // displayed.
        for (int i = 0; i < 3; ++i) {
            server.addMedia(kEmail, kSharedPatientId, QStringLiteral("martin-%1.jpg").arg(i),
                            makeSampleJpeg(QSize(32, 32), Qt::darkCyan, i));
        }
    }

    void cleanup()
    {
        // Closes a channel that a test has opened while the fixture and its server still exist.
        if (sl().isRegistered<ApiServerWebSocketService>()) {
            sl().get<ApiServerWebSocketService>()->disconnect();
        }
        m_fixture.reset();
    }

    // Each row runs with its own init and cleanup, so the scripted delays of one do not carry over
    // to the other.
    void listsLoadAgainUnderTheNewUser_data()
    {
        QTest::addColumn<bool>("firstLoadsStillRunning");
        QTest::newRow("after the first loads") << false;
        // The previous user's answers come in after the new ones: they change nothing.
        QTest::newRow("while the first loads run") << true;
    }

    void listsLoadAgainUnderTheNewUser()
    {
        QFETCH(bool, firstLoadsStillRunning);
        FakePracticeServer& server = m_fixture->server();
        AppScope& scope = m_fixture->scope();
        if (firstLoadsStillRunning) {
            PracticeRouteScript slow;
            slow.delayMs = 1500;
            // Only the first request on each route is delayed. The new user's requests are
            // answered without delay, so the previous user's answers arrive last.
            slow.times = 1;
            server.scriptRoute(FakePracticeServer::routeGetPatients(), slow);
            server.scriptRoute(FakePracticeServer::routeGetMedias(), slow);
        }
        // Created before the first sign-in so that it records every answer; clearRequests on the
        // server does not empty it.
        QSignalSpy answered(&server, &FakePracticeServer::requestAnswered);

        // The user is set before the holders are read, so their first load runs under the forced
        // id.
        m_fixture->signInAs(kForcedId);
        const auto patients = scope.read(patientListNotifierProvider());
        const auto pictures = scope.read(mediaListNotifierProvider(), kSharedPatientId);
        const auto channel = sl().get<ApiServerWebSocketService>();
        orvanta::waitFor(channel->connect());
        QVERIFY(channel->hasOpenChannel());
        QCOMPARE(channel->channelUserId(), kForcedId);
        if (firstLoadsStillRunning) {
            // The previous user's requests are at the server, their answers held back.
            QTRY_VERIFY_WITH_TIMEOUT(
                server.requestsFor(FakePracticeServer::routeGetPatients()).size() == 1 &&
                    server.requestsFor(FakePracticeServer::routeGetMedias()).size() == 1,
                kWaitMs);
            // Confirms that the switch really happens during a load; otherwise this row would test
            // the same as the other one.
            QVERIFY(patients->state().isLoading());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(fullNames(patients), QStringList{"Durand Anne"}, kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(pictureCount(pictures), 1, kWaitMs);
        }
        // The forced id's list requests have already been received, so none of them is left for
        // the userId loop at the end.
        server.clearRequests();

        m_fixture->signInAs(kEmail);

        // The holders the screens keep are the ones that load again.
        QCOMPARE(scope.peek(patientListNotifierProvider()), patients);
        QCOMPARE(scope.peek(mediaListNotifierProvider(), kSharedPatientId), pictures);
        // Checked straight after signInAs with no event loop in between: the holders take the new
        // id at once, before any answer.
        QCOMPARE(patients->userId(), std::optional<QString>(kEmail));
        QCOMPARE(pictures->userId(), std::optional<QString>(kEmail));
        // The previous user's patients are gone already, not merely replaced once the new ones
        // arrive.
        QVERIFY(patients->latestPatients().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(fullNames(patients), QStringList{"Martin Zoé"}, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(pictureCount(pictures), 3, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!server.requestsFor(FakePracticeServer::routeInitUser()).isEmpty(),
                                 kWaitMs);
        // The switch closes the channel, and the explicit connect below opens it for the new id.
        QVERIFY(!channel->hasOpenChannel());
        orvanta::waitFor(channel->connect());
        QCOMPARE(channel->channelUserId(), kEmail);
        // Polled because the server learns of the closed and the opened socket a little later than
        // the client.
        QTRY_COMPARE_WITH_TIMEOUT(server.webSocketCount(kForcedId), 0, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(server.webSocketCount(kEmail), 1, kWaitMs);

        if (firstLoadsStillRunning) {
            // Both of the previous user's answers are out, and a later round trip is done.
            const auto slowAnswers = [&answered]() {
                int count = 0;
                for (const QList<QVariant>& arguments : answered) {
                    // The first argument of the signal is the route that was answered.
                    const QString route = arguments.at(0).toString();
                    count += route == FakePracticeServer::routeGetPatients() ||
                                     route == FakePracticeServer::routeGetMedias()
                                 ? 1
                                 : 0;
                }
                return count;
            };
            // Two routes for two users make four answers, counting the two delayed ones.
            QTRY_COMPARE_WITH_TIMEOUT(slowAnswers(), 4, kWaitMs);
            orvanta::waitFor(sl().get<IApiServerRepository>()->getStatus());
            QCoreApplication::processEvents();
            // The same values as before the late answers: had those been applied, this would read
            // "Durand Anne" and 1 picture.
            QCOMPARE(fullNames(patients), QStringList{"Martin Zoé"});
            QCOMPARE(pictureCount(pictures), 3);
        }
        for (const PracticeReceivedRequest& request : server.requests()) {
            // The WebSocket request carries the user id in its query, the other routes in their
            // parameters.
            const QString userId =
                request.route == FakePracticeServer::routeWebSocket()
                    ? request.queryValue(QStringLiteral("userId"))
                    : request.parameters.value(QStringLiteral("userId")).toString();
            // Requests that carry no userId are skipped; those that do must name the new user.
            if (!userId.isNull()) {
                QCOMPARE(userId, kEmail);
            }
        }
    }

    void theSameIdAgainChangesNothing()
    {
        m_fixture->signInAs(kForcedId);
        const auto patients = m_fixture->scope().read(patientListNotifierProvider());
        QTRY_COMPARE_WITH_TIMEOUT(fullNames(patients), QStringList{"Durand Anne"}, kWaitMs);
        // Cleared once the first load is complete, so the counts below belong to the second
        // sign-in alone.
        m_fixture->server().clearRequests();

        m_fixture->signInAs(kForcedId);

        // Checked at once, with no wait: the data stays in place and the list does not go back to
        // loading.
        QVERIFY(patients->state().hasData());
        // A full round trip gives a reload started by the second sign-in time to reach the server
        // before the requests are counted.
        orvanta::waitFor(sl().get<IApiServerRepository>()->getStatus());
        QCOMPARE(m_fixture->server().requestsFor(FakePracticeServer::routeGetPatients()).size(), 0);
        QCOMPARE(m_fixture->server().requestsFor(FakePracticeServer::routeInitUser()).size(), 0);
    }
};

QTEST_MAIN(TestPatientUserSwitch)
#include "tst_patient_user_switch.moc"
