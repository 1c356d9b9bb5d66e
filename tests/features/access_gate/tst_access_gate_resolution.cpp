/*
 * Runs the access gate check once or more per test, between a fake practice server and a fake
 * cloud, and compares what comes out: the returned bool, the outcome held by the notifier, the
 * calls the cloud recorded and the log entries. The setup builds the real auth, repository and use
 * case objects around those fakes and signs an account in, so a test begins with a user present. A
 * test first scripts the practice stats or failure and the cloud's answer, then runs the check,
 * then reads the results. The fakes are shared with the use case, so a change made after setup
 * counts in the next run.
 */
#include "access_gate_test_support.h"

#include "platform/async/wait_for.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/http/http_exception.h"
#include "src/core/services/version_service.h"
#include "src/features/access_gate/application/access_gate_notifier.h"
#include "src/features/access_gate/data/datasources/access_gate_remote_data_source.h"
#include "src/features/access_gate/data/models/access_gate_resolve_cloud_response_dto.h"
#include "src/features/access_gate/data/repositories/access_gate_repository_impl.h"
#include "src/features/access_gate/domain/usecases/run_access_gate_remote_sync_use_case.h"
#include "src/features/api_server/domain/exceptions/api_server_exception.h"
#include "src/features/api_server/domain/exceptions/server_configuration_exception.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/data/datasources/auth_data_source_impl.h"
#include "src/features/auth/data/repositories/auth_repository_impl.h"
#include "src/features/auth/domain/exceptions/auth_exception.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/auth/domain/usecases/get_forced_user_id_use_case.h"
#include "testing/cloud/cloud_test_environment.h"
#include "testing/logging/recording_log_repository.h"

#include <QTest>

#include <limits>
#include <memory>

using namespace orvanta;
using namespace orvanta::testing;

// Lets the enum travel inside a QVariant, which addColumn and QFETCH need for the severity column.
// The macro specializes a Qt template and so has to stand outside the namespaces.
Q_DECLARE_METATYPE(orvanta::AccessGateSeverity)

namespace {

// The email is also the user id given to CurrentUserService, so the practice server is asked under
// it; the uid only serves the cloud's side, for revoking refresh tokens.
const FakeCloudAccount kAlice{QStringLiteral("alice@cabinet.example"),
                              QStringLiteral("correct horse"), QStringLiteral("uid-alice"), false};
const QString kFunction = QStringLiteral("resolveAccessGate");
// Compared in full with the logged message, so a change of wording in the use case has to be made
// here too.
const QString kLogMessage =
    QStringLiteral("RunAccessGateRemoteSyncUseCase: erreur (retry dans 5 min)");

// An outcome put in the notifier before a run, so that "left alone" can be told from "reset" and
// from "replaced". The tests that expect it to stay let the cloud answer block, so an answer
// applied by mistake would show as a difference from this warn.
AccessGateOutcome heldWarning()
{
    AccessGateOutcome outcome;
    outcome.severity = AccessGateSeverity::warn;
    outcome.title = QStringLiteral("Déjà là");
    outcome.message = QStringLiteral("Avant la vérification");
    outcome.snoozeHours = 6;
    return outcome;
}

// A status of 0 means that no answer arrived: the exception then carries an empty response. With
// 401, for example, it carries a response with that status and the same request. The kind is not
// derived from the status, so the caller has to pass a matching pair.
HttpException httpFailure(HttpExceptionKind kind, int status = 0)
{
    HttpRequestOptions request;
    request.path = QStringLiteral("http://127.0.0.1:32768/api/users/u/stats");
    std::optional<HttpResponse> response;
    if (status > 0) {
        HttpResponse answer;
        answer.statusCode = status;
        answer.request = request;
        response = answer;
    }
    return HttpException(kind, request, response, QStringLiteral("scripted"));
}

} // namespace

// Qt Test calls init() and cleanup() around each test function, and for a data-driven one around
// each row, so no outcome, log entry or recorded call passes from one row to the next.
class TestAccessGateResolution : public QObject {
    Q_OBJECT

private:
    // Owns the store that the auth data source is built on, so it is created first and released
    // after the use case.
    std::unique_ptr<CloudTestEnvironment> m_env;
    std::shared_ptr<FakePracticeRepository> m_practice;
    std::shared_ptr<AccessGateNotifier> m_notifier;
    std::shared_ptr<RecordingLogRepository> m_log;
    std::shared_ptr<CurrentUserService> m_currentUser;
    std::shared_ptr<RunAccessGateRemoteSyncUseCase> m_useCase;

    // Blocks until the asynchronous check has finished. True means that an outcome arrived, even
    // one of severity none; false covers a missing user, missing version texts and failures.
    bool runOnce() { return orvanta::waitFor(m_useCase->execute()); }

    // Gives an empty map when the function was not called, so a comparison fails with a readable
    // difference instead of calling last() on an empty list.
    QVariantMap lastRequestBody() const
    {
        const QList<FakeCloudFunctionCall> calls = m_env->cloud().functionCalls(kFunction);
        return calls.isEmpty() ? QVariantMap() : calls.last().json().toMap();
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<CloudTestEnvironment>();
        // Without a signed-in cloud user the check stops before it asks either side, so this has
        // to precede any run that expects an answer.
        m_env->signIn(kAlice);
        m_practice = std::make_shared<FakePracticeRepository>();
        m_notifier = std::make_shared<AccessGateNotifier>();
        m_log = std::make_shared<RecordingLogRepository>();
        m_currentUser = std::make_shared<CurrentUserService>();
        // This id has to come back as the one stats request in the request test.
        m_currentUser->setUserId(kAlice.email);
        auto auth = std::make_shared<AuthRepositoryImpl>(
            std::make_shared<AuthDataSourceImpl>(m_env->store()));
        auto currentId = std::make_shared<GetCurrentIdUseCase>(
            std::make_shared<GetForcedUserIdUseCase>(), m_currentUser, auth);
        auto repository = std::make_shared<AccessGateRepositoryImpl>(
            std::make_shared<AccessGateRemoteDataSource>());
        // The version and channel given here are expected unchanged in the request, as
        // clientVersionRaw and clientChannelRaw.
        m_useCase = std::make_shared<RunAccessGateRemoteSyncUseCase>(
            auth, currentId, m_practice,
            std::make_shared<VersionService>(QStringLiteral("1.4.2+37"), QStringLiteral("stable")),
            repository, m_notifier, m_log);
    }

    // The use case goes before the environment because its auth objects work on the environment's
    // store. The other members are simply replaced by the next init().
    void cleanup()
    {
        m_useCase.reset();
        m_env.reset();
    }

    void theRequestCarriesTheSixVersionTextsAndAFreshToken()
    {
        // Severity none is still a full answer, so the run below must return true.
        m_env->cloud().setFunctionResponse(kFunction, 200, cloudAnswer(QStringLiteral("none")));
        // Read after the sign-in, so only refreshes made by the run itself are counted.
        const int refreshesBefore = m_env->cloud().refreshCount();

        QVERIFY(runOnce());

        QCOMPARE(m_practice->statsRequests, QStringList{kAlice.email});
        // The whole map is compared, so an additional key in the request fails the test just as a
        // missing one does.
        QVariantMap expected;
        expected.insert(QStringLiteral("clientVersionRaw"), QStringLiteral("1.4.2+37"));
        expected.insert(QStringLiteral("clientChannelRaw"), QStringLiteral("stable"));
        expected.insert(QStringLiteral("clientPlatformKey"), QStringLiteral("linux"));
        expected.insert(QStringLiteral("serverVersion"), QStringLiteral("3.2.0+41"));
        expected.insert(QStringLiteral("serverPlatformRaw"), QStringLiteral("linux"));
        expected.insert(QStringLiteral("serverChannelRaw"), QStringLiteral("beta"));
        QCOMPARE(lastRequestBody(), expected);

        const FakeCloudFunctionCall call = m_env->cloud().functionCalls(kFunction).last();
        QCOMPARE(call.method, QStringLiteral("POST"));
        QCOMPARE(call.header("Content-Type"), QByteArray("application/json"));
        // The token is refreshed for the check, and the refreshed one is sent.
        QCOMPARE(m_env->cloud().refreshCount(), refreshesBefore + 1);
        const QByteArray authorization = call.header("Authorization");
        QVERIFY(authorization.startsWith("Bearer "));
        // Skips the seven characters of "Bearer ", blank included.
        const QString token = QString::fromLatin1(authorization.mid(7));
        QVERIFY(m_env->cloud().isValidIdToken(token));
        // An older token could still be valid and pass the check above; comparing with the last
        // one issued proves that the refreshed token was sent.
        QCOMPARE(token, m_env->cloud().issuedIdTokens().last());
        QVERIFY(m_log->entries().isEmpty());
    }

    // The link and the hours are QVariant columns because the cloud's value may be null, a
    // fraction or a large integer. In expectedLink an invalid variant stands for "no link".
    void eachSeverityIsMapped_data()
    {
        QTest::addColumn<QString>("severityText");
        QTest::addColumn<QVariant>("actionUrl");
        QTest::addColumn<QVariant>("snoozeHours");
        QTest::addColumn<AccessGateSeverity>("severity");
        QTest::addColumn<QVariant>("expectedLink");
        QTest::addColumn<int>("expectedSnoozeHours");

        // A valid variant that holds nullptr, which Qt's JSON classes write as null. It is not the
        // same as the invalid QVariant() used in the expected column.
        const QVariant null = QVariant::fromValue(nullptr);
        const QString link = QStringLiteral("https://orvanta.example/telechargement");
        QTest::newRow("warn") << "warn" << QVariant(link) << QVariant(48)
                              << AccessGateSeverity::warn << QVariant(link) << 48;
        QTest::newRow("block") << "block" << null << QVariant(24) << AccessGateSeverity::block
                               << QVariant() << 24;
        QTest::newRow("updateRequired")
            << "updateRequired" << QVariant(link) << QVariant(1)
            << AccessGateSeverity::updateRequired << QVariant(link) << 1;
        QTest::newRow("none") << "none" << null << QVariant(24) << AccessGateSeverity::none
                              << QVariant() << 24;
        // Blanks and tabs around the severity are ignored, so this still blocks.
        QTest::newRow("blanks around the severity")
            << "  block\t" << null << QVariant(24) << AccessGateSeverity::block << QVariant() << 24;
        // The match is case-sensitive: "Warn" is no known severity and falls back to none, like
        // "maintenance" in the next row. The answer still counts, with its title, message and
        // hours kept.
        QTest::newRow("letter case differs")
            << "Warn" << null << QVariant(24) << AccessGateSeverity::none << QVariant() << 24;
        QTest::newRow("unknown severity") << "maintenance" << null << QVariant(24)
                                          << AccessGateSeverity::none << QVariant() << 24;
        // Fractions are cut off, not rounded: 12.9 gives 12, where rounding would give 13.
        QTest::newRow("fractional snooze hours")
            << "warn" << null << QVariant(12.9) << AccessGateSeverity::warn << QVariant() << 12;
        // Cut towards zero: -3.7 gives -3, where rounding down would give -4. Negative hours are
        // passed on and not raised to 0.
        QTest::newRow("negative snooze hours")
            << "warn" << null << QVariant(-3.7) << AccessGateSeverity::warn << QVariant() << -3;
        // Far outside the range of int, where a plain C++ cast from double has no defined result,
        // so the value is held at the largest int.
        QTest::newRow("huge snooze hours")
            << "warn" << null << QVariant(1e300) << AccessGateSeverity::warn << QVariant()
            << std::numeric_limits<int>::max();
        // The same limit for a number that arrives as an integer: 9,000,000,000,000 exceeds
        // 2,147,483,647, and plain narrowing would not give the largest int.
        QTest::newRow("huge integral snooze hours")
            << "warn" << null << QVariant(qint64(9'000'000'000'000)) << AccessGateSeverity::warn
            << QVariant() << std::numeric_limits<int>::max();
        // Unlike the severity, the link is not trimmed, and a link of blanks is not turned into
        // "no link".
        QTest::newRow("link of blanks is kept as sent")
            << "block" << QVariant(QStringLiteral("   ")) << QVariant(24)
            << AccessGateSeverity::block << QVariant(QStringLiteral("   ")) << 24;
    }

    void eachSeverityIsMapped()
    {
        QFETCH(QString, severityText);
        QFETCH(QVariant, actionUrl);
        QFETCH(QVariant, snoozeHours);
        QFETCH(AccessGateSeverity, severity);
        QFETCH(QVariant, expectedLink);
        QFETCH(int, expectedSnoozeHours);

        m_env->cloud().setFunctionResponse(
            kFunction, 200,
            cloudAnswer(severityText, QStringLiteral("Mise à jour recommandée"),
                        QStringLiteral("Une nouvelle version d’Orvanta est disponible."), actionUrl,
                        snoozeHours));
        QVERIFY(runOnce());

        AccessGateOutcome expected;
        expected.severity = severity;
        expected.title = QStringLiteral("Mise à jour recommandée");
        expected.message = QStringLiteral("Une nouvelle version d’Orvanta est disponible.");
        // Left unset for a row without a link, since an absent optional and an empty string do not
        // compare equal.
        if (expectedLink.isValid()) {
            expected.actionUrl = expectedLink.toString();
        }
        expected.snoozeHours = expectedSnoozeHours;
        // Compares the whole outcome, so a wrong title or message fails a row even when its
        // severity is right.
        QCOMPARE(m_notifier->outcome(), expected);
        // Holds for the unknown severities as well: they fall back to none without a log entry.
        QVERIFY(m_log->entries().isEmpty());
    }

    // Signed out is the one case here where a run that returns false also changes the outcome: the
    // held warning gives way to the initial one.
    void withoutCloudUserTheOutcomeGoesBackToTheInitialOne()
    {
        m_notifier->setOutcome(heldWarning());
        orvanta::waitFor(CloudAuth::instance()->signOut());
        // Drops what sign-in and sign-out left behind, so the unfiltered functionCalls() below
        // speaks only of the run.
        m_env->cloud().clearRecords();

        QVERIFY(!runOnce());
        QCOMPARE(m_notifier->outcome(), AccessGateOutcome::initial());
        // The user is checked before the practice server is asked, so not even the stats request
        // goes out.
        QVERIFY(m_practice->statsRequests.isEmpty());
        QVERIFY(m_env->cloud().functionCalls().isEmpty());
        QVERIFY(m_log->entries().isEmpty());
    }

    void aServerWithoutItsVersionTextsIsNotAskedAbout_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("blank");
        QTest::newRow("no channel") << "channel" << false;
        QTest::newRow("channel of blanks") << "channel" << true;
        QTest::newRow("no version") << "version" << false;
        QTest::newRow("no platform") << "platform" << false;
        QTest::newRow("platform of blanks") << "platform" << true;
    }

    // A missing text ends the run before the cloud call, with false and no log entry. Unlike a
    // missing user, it leaves the held outcome in place.
    void aServerWithoutItsVersionTextsIsNotAskedAbout()
    {
        QFETCH(QString, missing);
        QFETCH(bool, blank);
        // Two forms of "missing" are tried: no value at all, and a text of blanks and a tab, which
        // must not reach the cloud as if it were a version text.
        const std::optional<QString> value =
            blank ? std::optional<QString>(QStringLiteral(" \t ")) : std::nullopt;
        if (missing == QLatin1String("channel")) {
            m_practice->stats.serverChannel = value;
        } else if (missing == QLatin1String("version")) {
            m_practice->stats.serverVersion = value;
        } else {
            m_practice->stats.serverPlatform = value;
        }
        // Would turn the outcome into block if the cloud were asked after all.
        m_env->cloud().setFunctionResponse(kFunction, 200, cloudAnswer(QStringLiteral("block")));
        m_notifier->setOutcome(heldWarning());

        QVERIFY(!runOnce());
        QVERIFY(m_env->cloud().functionCalls(kFunction).isEmpty());
        QCOMPARE(m_notifier->outcome(), heldWarning());
        QVERIFY(m_log->entries().isEmpty());
    }

    // Listeners are told only when the new outcome differs from the held one, so a repeated answer
    // does not disturb them.
    void anIdenticalAnswerNotifiesNobody()
    {
        m_env->cloud().setFunctionResponse(kFunction, 200, cloudAnswer(QStringLiteral("warn")));
        int notifications = 0;
        // The callback runs while this object is in scope. The count of 1 after the first run also
        // shows that subscribing does not itself call it.
        const StateSubscription subscription(
            std::static_pointer_cast<StateNotifier<AccessGateOutcome>>(m_notifier),
            [&notifications](const AccessGateOutcome&) { ++notifications; });
        QVERIFY(runOnce());
        QCOMPARE(notifications, 1);
        // Returns true although nobody was notified: the result tells that an outcome arrived, not
        // that it changed.
        QVERIFY(runOnce());
        QCOMPARE(notifications, 1);
        // Only the title differs from the previous answer, so the comparison has to cover the
        // texts and not just the severity.
        m_env->cloud().setFunctionResponse(
            kFunction, 200, cloudAnswer(QStringLiteral("warn"), QStringLiteral("Autre titre")));
        QVERIFY(runOnce());
        QCOMPARE(notifications, 2);
    }

    // Each failure answers false and leaves the outcome; the table says which are logged.
    void failuresAreQuietOrLogged_data()
    {
        // The first word of a failure picks the side or the exception type and the second its kind
        // or status; a few rows are matched by their full text. In "http 401" the second word is a
        // status, in "http sendTimeout" a kind.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<QString>("errorText"); // a part of the logged error's text

        // The practice server's side.
        QTest::newRow("not signed in") << "NotAuthenticatedException" << false << QString();
        QTest::newRow("no server address") << "ServerConfigurationException" << false << QString();
        QTest::newRow("unknown user (404)") << "ApiServerException 404" << false << QString();
        // The same exception type as the row above: the status decides, 404 being quiet and 500
        // logged.
        QTest::newRow("server error (500)")
            << "ApiServerException 500" << true << QStringLiteral("statusCode: 500");
        QTest::newRow("connection time-out") << "http connectionTimeout" << false << QString();
        QTest::newRow("send time-out") << "http sendTimeout" << false << QString();
        QTest::newRow("receive time-out") << "http receiveTimeout" << false << QString();
        QTest::newRow("connection error") << "http connectionError" << false << QString();
        QTest::newRow("bad certificate")
            << "http badCertificate" << true << QStringLiteral("bad certificate");
        QTest::newRow("cancelled") << "http cancelled" << true << QStringLiteral("cancelled");
        QTest::newRow("unknown http failure")
            << "http unknown" << true << QStringLiteral("unknown");
        QTest::newRow("http 401") << "http 401" << false << QString();
        QTest::newRow("http 403") << "http 403" << false << QString();
        QTest::newRow("http 502") << "http 502" << true << QStringLiteral("bad response");
        QTest::newRow("any other failure")
            << "logic_error" << true << QStringLiteral("something else broke");

        // The cloud's side, for real against the fake cloud.
        QTest::newRow("cloud 401") << "cloud 401" << false << QString();
        QTest::newRow("cloud 403") << "cloud 403" << false << QString();
        QTest::newRow("cloud 500") << "cloud 500" << true << QStringLiteral("bad response");
        // Logged, although a 404 reported as ApiServerException by the practice server is quiet.
        QTest::newRow("cloud 404") << "cloud 404" << true << QStringLiteral("bad response");
        // A 2xx status is not enough: 201 is treated as a failure, and the error text quotes the
        // body.
        QTest::newRow("cloud 201")
            << "cloud 201" << true
            << QStringLiteral("resolveAccessGate returned status 201: {\"queued\":true}");
        QTest::newRow("cloud 200 with a list")
            << "cloud 200 list" << true
            << QStringLiteral("resolveAccessGate: response body is not a JSON object");
        QTest::newRow("cloud 200 with text")
            << "cloud 200 text" << true
            << QStringLiteral("resolveAccessGate: response body is not a JSON object");
        QTest::newRow("answer without timestamp")
            << "cloud no timestamp" << true << QStringLiteral("timestamp");
        QTest::newRow("answer with a numeric title")
            << "cloud bad title" << true << QStringLiteral("displayTitle");
        QTest::newRow("cloud unreachable") << "cloud stopped" << false << QString();
        QTest::newRow("token refresh refused") << "cloud token revoked" << false << QString();
    }

    void failuresAreQuietOrLogged()
    {
        QFETCH(QString, failure);
        QFETCH(bool, logged);
        QFETCH(QString, errorText);

        // A usable block answer to begin with. If a failure on the practice side did not stop the
        // run, the held warning would turn into block. The cloud rows that script an answer
        // replace it below.
        m_env->cloud().setFunctionResponse(kFunction, 200, cloudAnswer(QStringLiteral("block")));
        m_notifier->setOutcome(heldWarning());

        // Takes a function that makes the error, not the error itself, so that each one is thrown
        // with its own type and the catch clauses can tell them apart. It is captured by value
        // because the throw happens later, during runOnce().
        const auto throwing = [this](auto makeError) {
            m_practice->failure = [makeError]() {
                throw makeError();
            };
        };
        const QStringList words = failure.split(QLatin1Char(' '));
        if (failure == QLatin1String("NotAuthenticatedException")) {
            throwing([]() { return NotAuthenticatedException(); });
        } else if (failure == QLatin1String("ServerConfigurationException")) {
            throwing([]() { return ServerConfigurationException(); });
        } else if (words.first() == QLatin1String("ApiServerException")) {
            const int status = words.at(1).toInt();
            throwing([status]() {
                return ApiServerException(QStringLiteral("E"), QStringLiteral("m"), status);
            });
        } else if (words.first() == QLatin1String("http")) {
            const QString kind = words.at(1);
            bool isStatus = false;
            // For "401" this gives 401 with isStatus true, and the kind stays BadResponse. For
            // "sendTimeout" the conversion fails, isStatus is false and the chain below picks the
            // kind.
            const int status = kind.toInt(&isStatus);
            HttpExceptionKind httpKind = HttpExceptionKind::BadResponse;
            if (kind == QLatin1String("connectionTimeout")) {
                httpKind = HttpExceptionKind::ConnectionTimeout;
            } else if (kind == QLatin1String("sendTimeout")) {
                httpKind = HttpExceptionKind::SendTimeout;
            } else if (kind == QLatin1String("receiveTimeout")) {
                httpKind = HttpExceptionKind::ReceiveTimeout;
            } else if (kind == QLatin1String("connectionError")) {
                httpKind = HttpExceptionKind::ConnectionError;
            } else if (kind == QLatin1String("badCertificate")) {
                httpKind = HttpExceptionKind::BadCertificate;
            } else if (kind == QLatin1String("cancelled")) {
                httpKind = HttpExceptionKind::Cancelled;
            } else if (kind == QLatin1String("unknown")) {
                httpKind = HttpExceptionKind::Unknown;
            }
            throwing([httpKind, isStatus, status]() {
                return httpFailure(httpKind, isStatus ? status : 0);
            });
        } else if (failure == QLatin1String("logic_error")) {
            throwing([]() { return std::logic_error("something else broke"); });
        } else if (failure == QLatin1String("cloud stopped")) {
            m_env->cloud().stop();
        } else if (failure == QLatin1String("cloud token revoked")) {
            m_env->cloud().revokeRefreshTokens(kAlice.uid);
        } else if (failure == QLatin1String("cloud 200 list")) {
            m_env->cloud().setFunctionResponse(kFunction, 200, "[1, 2]");
        } else if (failure == QLatin1String("cloud 200 text")) {
            m_env->cloud().setFunctionResponse(kFunction, 200, "ok", "text/plain");
        } else if (failure == QLatin1String("cloud no timestamp")) {
            // Starts from a complete answer and takes one key out, so the missing timestamp is the
            // only thing that can be wrong with it.
            QVariantMap answer =
                QJsonDocument::fromJson(cloudAnswer(QStringLiteral("block"))).toVariant().toMap();
            answer.remove(QStringLiteral("timestamp"));
            m_env->cloud().setFunctionResponse(
                kFunction, 200, QJsonDocument(QJsonObject::fromVariantMap(answer)).toJson());
        } else if (failure == QLatin1String("cloud bad title")) {
            // Edits the raw JSON bytes, so it depends on cloudAnswer() writing the title as "T"
            // with no blank after the colon. Without a match the answer would stay valid, and the
            // run would return true and fail the test.
            m_env->cloud().setFunctionResponse(
                kFunction, 200,
                cloudAnswer(QStringLiteral("block"))
                    .replace("\"displayTitle\":\"T\"", "\"displayTitle\":7"));
        } else if (failure == QLatin1String("cloud 201")) {
            m_env->cloud().setFunctionResponse(kFunction, 201, "{\"queued\":true}");
        } else if (words.first() == QLatin1String("cloud")) {
            // Takes the remaining cloud rows, where the second word is the status. It has to come
            // after the special cases, because "cloud 200 list" and "cloud 201" also begin with
            // "cloud" but need bodies of their own.
            m_env->cloud().setFunctionResponse(kFunction, words.at(1).toInt(),
                                               "{\"error\":\"scripted\"}");
        } else {
            // Ends the test, so a misspelt row fails instead of running with the normal answer.
            QFAIL("unknown failure in the table");
        }

        QVERIFY(!runOnce());
        QCOMPARE(m_notifier->outcome(), heldWarning());
        if (!logged) {
            QCOMPARE(m_log->messages(), QStringList());
            return;
        }
        // One failed run leaves exactly one entry; the error must not be logged again on its way
        // up.
        QCOMPARE(m_log->count(), 1);
        const RecordingLogRepository::Entry entry = m_log->entries().first();
        QCOMPARE(entry.level, RecordingLogRepository::Level::Exception);
        QCOMPARE(entry.message, kLogMessage);
        QVERIFY2(entry.errorText().contains(errorText), qPrintable(entry.errorText()));
        // The bearer token never reaches the log.
        for (const QString& token : m_env->cloud().issuedIdTokens()) {
            QVERIFY(!entry.errorText().contains(token));
        }
    }

    // Compares the two records and not the two maps, so toJson() may write a value differently
    // from the cloud as long as fromJson() reads the same record from it.
    void answerRecordsReadBackAsWritten()
    {
        const QVariantMap json =
            QJsonDocument::fromJson(cloudAnswer(QStringLiteral("warn"), QStringLiteral("t"),
                                                QStringLiteral("m"),
                                                QStringLiteral("https://x.example"), 3))
                .toVariant()
                .toMap();
        const AccessGateResolveCloudResponseDto dto =
            AccessGateResolveCloudResponseDto::fromJson(json);
        QCOMPARE(AccessGateResolveCloudResponseDto::fromJson(dto.toJson()), dto);
        QCOMPARE(dto.outcome.actionUrl,
                 std::optional<QString>(QStringLiteral("https://x.example")));
        QVERIFY(dto.success);
    }
};

// Creates a QCoreApplication only: no widgets are involved, so the test runs without a display.
QTEST_GUILESS_MAIN(TestAccessGateResolution)
#include "tst_access_gate_resolution.moc"
