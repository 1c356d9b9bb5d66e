/*
 * Runs the cloud sign-in, document and function clients against an in-process fake cloud and
 * checks both what callers get back and what went over the wire. A test usually signs a user in,
 * sets the fake's answer, drives a coroutine to its end with waitFor, then reads the requests,
 * documents or calls the fake recorded. The clients are reached through instance(), so the
 * environment rebuilt around each test is what keeps one test's user and records out of the next.
 * The failure tests look at two things: which exception type arrives, and whether a request left
 * at all or a token shows up in the error.
 */
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_firestore.h"
#include "platform/cloud/cloud_functions.h"
#include "platform/http/http_exception.h"
#include "platform/storage/app_config.h"
#include "testing/cloud/cloud_test_config.h"
#include "testing/cloud/cloud_test_environment.h"

#include "platform/async/wait_for.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonDocument>
#include <QTest>

#include <functional>
#include <memory>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// The one account used here. The fake cloud does not know it until a test passes it to signIn or
// addAccount, so tests that do neither run without a user.
const FakeCloudAccount alice{QStringLiteral("alice@example.com"), QStringLiteral("s3cret-pass"),
                             QStringLiteral("uid-alice"), false};

// Header names are compared without regard to case, as HTTP requires, and the first match wins. A
// request with no such header gives an empty string, so the checks that a token is not contained
// accept a removed header as well as a masked value.
QString authorizationOf(const HttpRequestOptions& request)
{
    for (const auto& [name, value] : request.headers) {
        if (name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

} // namespace

class TestCloudServices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so the rows of
    // a table share no state either.
    void init() { m_env = std::make_unique<CloudTestEnvironment>(); }
    // The old environment has to be gone before the next is made. Left to the assignment in
    // init(), the new one would be constructed first and the old one destroyed afterwards, with
    // both alive for a moment.
    void cleanup() { m_env.reset(); }

    void addDocumentStoresEveryKindOfValue()
    {
        m_env->signIn(alice);
        // The 456 milliseconds matter: a timestamp cut to whole seconds on its way to the database
        // would no longer equal this value.
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'123'456, Qt::UTC);
        QVariantMap nested;
        nested.insert(QStringLiteral("inner"), QStringLiteral("x"));
        // A server timestamp inside a map as well as at the top level, because the commit has to
        // name the nested one by its full path.
        nested.insert(QStringLiteral("at"), CloudFirestore::serverTimestamp());
        QVariantMap fields;
        fields.insert(QStringLiteral("text"), QStringLiteral("héllo"));
        // This is 2^53 + 1, the first whole number a double cannot hold. Passing through a JSON
        // number read as double would turn it into 9007199254740992 and fail the comparison below.
        fields.insert(QStringLiteral("count"), qint64(9'007'199'254'740'993));
        fields.insert(QStringLiteral("ratio"), 0.25);
        fields.insert(QStringLiteral("flag"), true);
        // An explicit null, which is a different thing from an invalid QVariant. The type check
        // further down makes sure it is stored as null and not dropped, since a missing key would
        // yield an invalid variant.
        fields.insert(QStringLiteral("nothing"), QVariant::fromValue(nullptr));
        fields.insert(QStringLiteral("when"), when);
        fields.insert(QStringLiteral("list"), QVariantList{1, QStringLiteral("two")});
        fields.insert(QStringLiteral("nested"), nested);
        fields.insert(QStringLiteral("ts"), CloudFirestore::serverTimestamp());

        // One second of slack here, and one more in the upper bound below, absorbs rounding
        // between this clock reading and the time the fake stamps.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const QString id = orvanta::waitFor(
            CloudFirestore::instance()->addDocument(QStringLiteral("logs"), fields));
        QCOMPARE(id.size(), 20);

        const QList<FakeCloudDocument> documents = m_env->cloud().documents(QStringLiteral("logs"));
        QCOMPARE(documents.size(), 1);
        const FakeCloudDocument& document = documents.first();
        QCOMPARE(document.id, id);
        const QVariantMap& stored = document.fields;
        QCOMPARE(stored.value(QStringLiteral("text")).toString(), QStringLiteral("héllo"));
        QCOMPARE(stored.value(QStringLiteral("count")).toLongLong(), qint64(9'007'199'254'740'993));
        QCOMPARE(stored.value(QStringLiteral("ratio")).toDouble(), 0.25);
        QCOMPARE(stored.value(QStringLiteral("flag")).toBool(), true);
        QCOMPARE(stored.value(QStringLiteral("nothing")).typeId(), int(QMetaType::Nullptr));
        QCOMPARE(stored.value(QStringLiteral("when")).toDateTime(), when);
        QCOMPARE(stored.value(QStringLiteral("list")).toList(),
                 (QVariantList{qint64(1), QStringLiteral("two")}));
        const QVariantMap storedNested = stored.value(QStringLiteral("nested")).toMap();
        QCOMPARE(storedNested.value(QStringLiteral("inner")).toString(), QStringLiteral("x"));
        QVERIFY(storedNested.value(QStringLiteral("at")).toDateTime() >= before);
        const QDateTime ts = stored.value(QStringLiteral("ts")).toDateTime();
        QVERIFY(ts.isValid());
        QVERIFY(ts >= before);
        QVERIFY(ts <= QDateTime::currentDateTimeUtc().addSecs(1));

        // The database protocol: one commit on the project's database, the server time as a
        // transform, the user's token as bearer.
        const FakeCloudRequest request = m_env->cloud().requests().last();
        // The request was copied out before getIdToken is called below, so it remains the commit
        // whatever that call does.
        QCOMPARE(request.path,
                 QStringLiteral("/v1/projects/%1/databases/(default)/documents:commit")
                     .arg(m_env->cloud().projectId()));
        QCOMPARE(request.query.queryItemValue(QStringLiteral("key")), m_env->cloud().apiKey());
        // Passing false asks for the token already held, which is the one the commit should have
        // carried. The result is an optional, and it has a value here because alice is signed in.
        const QString token = *orvanta::waitFor(CloudAuth::instance()->getIdToken(false));
        QCOMPARE(document.authorization, QByteArray("Bearer ") + token.toUtf8());
        const QVariantMap write =
            request.json().toMap().value(QStringLiteral("writes")).toList().first().toMap();
        // A server time must not travel as an ordinary field too, so "ts" may appear only among
        // the transforms.
        QVERIFY(!write.value(QStringLiteral("update"))
                     .toMap()
                     .value(QStringLiteral("fields"))
                     .toMap()
                     .contains(QStringLiteral("ts")));
        QVariantList transforms = write.value(QStringLiteral("updateTransforms")).toList();
        // One transform for each serverTimestamp() put in: the top-level "ts" and the "at" inside
        // "nested".
        QCOMPARE(transforms.size(), 2);
        QStringList paths;
        for (const QVariant& transform : transforms) {
            QCOMPARE(transform.toMap().value(QStringLiteral("setToServerValue")).toString(),
                     QStringLiteral("REQUEST_TIME"));
            paths.append(transform.toMap().value(QStringLiteral("fieldPath")).toString());
        }
        // The order of the transforms is not part of what is tested. Sorting puts "nested.at"
        // before "ts" however they were sent.
        paths.sort();
        QCOMPARE(paths, (QStringList{QStringLiteral("nested.at"), QStringLiteral("ts")}));
    }

    // Two adds with the same collection and fields must leave two documents. An id derived from
    // the content would repeat, and the second write would land on the first.
    void documentIdsDiffer()
    {
        m_env->signIn(alice);
        QVariantMap fields;
        fields.insert(QStringLiteral("a"), 1);
        const QString first = orvanta::waitFor(
            CloudFirestore::instance()->addDocument(QStringLiteral("logs"), fields));
        const QString second = orvanta::waitFor(
            CloudFirestore::instance()->addDocument(QStringLiteral("logs"), fields));
        QVERIFY(first != second);
        QCOMPARE(m_env->cloud().documents().size(), 2);
    }

    void refusedCommitFailsWithoutTheToken()
    {
        m_env->signIn(alice);
        m_env->cloud().setDocumentFailure(500, QStringLiteral("Internal"));
        // The token is fetched up front so that the handler has the exact text to search for in
        // the error.
        const QString token = *orvanta::waitFor(CloudAuth::instance()->getIdToken(false));
        // Guards against a pass by silence: if addDocument returned normally, the handler and all
        // its checks would be skipped.
        bool failed = false;
        try {
            QVariantMap fields;
            fields.insert(QStringLiteral("a"), 1);
            (void)orvanta::waitFor(
                CloudFirestore::instance()->addDocument(QStringLiteral("logs"), fields));
        } catch (const HttpException& error) {
            failed = true;
            QCOMPARE(error.kind(), HttpExceptionKind::BadResponse);
            QCOMPARE(error.response()->statusCode, 500);
            // An HttpException can carry the request twice, directly and through its response, and
            // also has a message that may end up in a log. The token is looked for in all three.
            QVERIFY(!authorizationOf(error.request()).contains(token));
            QVERIFY(!authorizationOf(error.response()->request).contains(token));
            QVERIFY(!QString::fromUtf8(error.what()).contains(token));
        }
        QVERIFY(failed);
    }

    // Nobody is signed in, yet the commit is still sent, only without an Authorization header. The
    // refusal comes from the database, unlike function calls, which stop before sending when there
    // is no user.
    void documentWithoutUserIsRefusedByTheDatabase()
    {
        QVariantMap fields;
        fields.insert(QStringLiteral("a"), 1);
        QVERIFY_THROWS_EXCEPTION(HttpException,
                                 (void)orvanta::waitFor(CloudFirestore::instance()->addDocument(
                                     QStringLiteral("logs"), fields)));
        QCOMPARE(m_env->cloud().requests().last().header("Authorization"), QByteArray());
        QVERIFY(m_env->cloud().documents().isEmpty());
    }

    void unstorableValuesAreRefusedBeforeSending()
    {
        m_env->signIn(alice);
        // Drops whatever signing in recorded, so the final check on an empty request list speaks
        // only for the two refused calls.
        m_env->cloud().clearRecords();
        QVariantMap fields;
        // A QSize is a valid QVariant but has no counterpart among the document value types, so
        // the conversion throws before a request is built.
        fields.insert(QStringLiteral("a"), QVariant::fromValue(QSize(1, 2)));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 (void)orvanta::waitFor(CloudFirestore::instance()->addDocument(
                                     QStringLiteral("logs"), fields)));
        // Here the fields are an empty map, which leaves the collection path with its slashes as
        // the only cause for refusal.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 (void)orvanta::waitFor(CloudFirestore::instance()->addDocument(
                                     QStringLiteral("logs/x/y"), QVariantMap())));
        QVERIFY(m_env->cloud().requests().isEmpty());
    }

    void functionCallSendsTokenAndBody()
    {
        m_env->signIn(alice);
        m_env->cloud().setFunctionResponse(QStringLiteral("resolveAccessGate"), 200,
                                           R"({"outcome":{"severity":"warn"}})");
        QVariantMap body;
        // The body holds plain strings only, so the JSON the fake received can be compared with
        // this map directly, without number types changing on the way.
        body.insert(QStringLiteral("uid"), alice.uid);
        body.insert(QStringLiteral("clientVersion"), QStringLiteral("1.0.0+1"));
        const QVariant answer = orvanta::waitFor(
            CloudFunctions::instance()->call(QStringLiteral("resolveAccessGate"), body, true));
        QCOMPARE(answer.toMap()
                     .value(QStringLiteral("outcome"))
                     .toMap()
                     .value(QStringLiteral("severity"))
                     .toString(),
                 QStringLiteral("warn"));

        // A forced refresh came first; its token is the bearer.
        QCOMPARE(m_env->cloud().refreshCount(), 1);
        const QList<FakeCloudFunctionCall> calls =
            m_env->cloud().functionCalls(QStringLiteral("resolveAccessGate"));
        QCOMPARE(calls.size(), 1);
        const FakeCloudFunctionCall& call = calls.first();
        QCOMPARE(call.method, QStringLiteral("POST"));
        QCOMPARE(call.header("Authorization"),
                 QByteArray("Bearer ") + m_env->cloud().issuedIdTokens().last().toUtf8());
        QCOMPARE(call.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(call.json().toMap(), body);
    }

    void functionCallWithoutForceUsesTheHeldToken()
    {
        m_env->signIn(alice);
        m_env->cloud().setFunctionResponse(QStringLiteral("updateUserStatsWithDaily"), 200, "{}");
        // Read before the call, then compared with the bearer the function received. Together with
        // a refresh count of zero this shows the held token was reused by both steps.
        const QString token = *orvanta::waitFor(CloudAuth::instance()->getIdToken(false));
        (void)orvanta::waitFor(CloudFunctions::instance()->call(
            QStringLiteral("updateUserStatsWithDaily"), QVariantMap(), false));
        QCOMPARE(m_env->cloud().refreshCount(), 0);
        QCOMPARE(m_env->cloud().functionCalls().first().header("Authorization"),
                 QByteArray("Bearer ") + token.toUtf8());
    }

    void functionOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Names the exception type expected; empty means call() returns an answer. The rows show
        // that 200 with a body is a result, that an empty 200, a 201 and a 204 raise
        // CloudFunctionException, and that 403 and 500 raise HttpException.
        QTest::addColumn<QString>("failure"); // "", "function", "http"

        QTest::newRow("200 with body") << 200 << QByteArray("[1,2]") << QString();
        QTest::newRow("200 with text body") << 200 << QByteArray("done") << QString();
        QTest::newRow("200 without body") << 200 << QByteArray() << QStringLiteral("function");
        QTest::newRow("201") << 201 << QByteArray("{}") << QStringLiteral("function");
        QTest::newRow("204") << 204 << QByteArray() << QStringLiteral("function");
        QTest::newRow("403") << 403 << QByteArray("{}") << QStringLiteral("http");
        QTest::newRow("500") << 500 << QByteArray("oops") << QStringLiteral("http");
    }

    void functionOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        m_env->signIn(alice);
        // The content type follows the first byte: "[1,2]" goes out as JSON and should come back
        // as a list, while "done" goes out as text and should come back as a string.
        m_env->cloud().setFunctionResponse(QStringLiteral("fn"), status, body,
                                           body.startsWith('[') ? "application/json"
                                                                : "text/plain");
        const QString token = *orvanta::waitFor(CloudAuth::instance()->getIdToken(false));
        QString outcome;
        QVariant answer;
        try {
            answer = orvanta::waitFor(
                CloudFunctions::instance()->call(QStringLiteral("fn"), QVariantMap()));
        } catch (const CloudFunctionException& error) {
            outcome = QStringLiteral("function");
            QCOMPARE(error.statusCode(), status);
            // The body is part of the message. The 201 row gives "fn returned status 201: {}", and
            // the 204 row ends right after the colon and space because its body is empty.
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("fn returned status %1: %2")
                                                          .arg(status)
                                                          .arg(QString::fromUtf8(body)));
        } catch (const HttpException& error) {
            outcome = QStringLiteral("http");
            QCOMPARE(error.kind(), HttpExceptionKind::BadResponse);
            QCOMPARE(error.response()->statusCode, status);
            QVERIFY(!authorizationOf(error.request()).contains(token));
        }
        // With no exception, outcome is still empty and matches the empty failure column. An
        // exception of a type not caught above leaves the function and fails the row.
        QCOMPARE(outcome, failure);
        if (failure.isEmpty()) {
            if (body.startsWith('[')) {
                QCOMPARE(answer.toList(), (QVariantList{qint64(1), qint64(2)}));
            } else {
                QCOMPARE(answer.toString(), QString::fromUtf8(body));
            }
        }
    }

    // post() is the lower layer beneath the rules tested above: it takes its token as an argument,
    // so no sign-in is needed, and hands back status and raw body. The 202 here is returned,
    // whereas call() throws for a 201.
    void postAnswersAnyStatusOfThe200Range()
    {
        m_env->cloud().setFunctionResponse(QStringLiteral("fn"), 202, "queued", "text/plain");
        const CloudFunctionResponse response = orvanta::waitFor(CloudFunctions::instance()->post(
            QStringLiteral("fn"), QVariantMap(), QStringLiteral("explicit-token")));
        QCOMPARE(response.statusCode, 202);
        QCOMPARE(response.body, QByteArray("queued"));
        QCOMPARE(m_env->cloud().functionCalls().first().header("Authorization"),
                 QByteArray("Bearer explicit-token"));
    }

    // call() needs a user's token, so without a user it fails before anything reaches the network.
    void functionCallWithoutUserSendsNothing()
    {
        QVERIFY_THROWS_EXCEPTION(CloudException,
                                 (void)orvanta::waitFor(CloudFunctions::instance()->call(
                                     QStringLiteral("fn"), QVariantMap())));
        QVERIFY(m_env->cloud().requests().isEmpty());
    }

    // The name becomes part of the address, so one with a path in it is refused when the URL is
    // built. A plain name is appended to the base address after a single slash.
    void functionNamesCannotLeaveTheHost()
    {
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            (void)CloudFunctions::instance()->functionUrl(QStringLiteral("../admin")));
        QCOMPARE(CloudFunctions::instance()->functionUrl(QStringLiteral("resolveAccessGate")),
                 m_env->cloud().baseUrl() + QStringLiteral("/resolveAccessGate"));
    }

    void unconfiguredCloudSendsNothing_data()
    {
        // Which entry of the cloud section is blanked for the row. An empty name stands for the
        // other case, an app that was not initialised.
        QTest::addColumn<QString>("emptyKey");
        QTest::addColumn<QString>("operation");
        const QStringList keys{QStringLiteral("apiKey"), QStringLiteral("projectId")};
        const QStringList operations{QStringLiteral("password"), QStringLiteral("customToken"),
                                     QStringLiteral("document"), QStringLiteral("function"),
                                     QStringLiteral("post")};
        // Either key alone must stop each of the five operations, which makes ten rows. The host
        // entries below are paired only with one operation each, giving fourteen rows with the
        // uninitialised case.
        for (const QString& key : keys) {
            for (const QString& operation : operations) {
                QTest::addRow("%s %s", qPrintable(key), qPrintable(operation)) << key << operation;
            }
        }
        QTest::newRow("authHost password")
            << QStringLiteral("authHost") << QStringLiteral("password");
        QTest::newRow("firestoreHost document")
            << QStringLiteral("firestoreHost") << QStringLiteral("document");
        QTest::newRow("functionsHost post")
            << QStringLiteral("functionsHost") << QStringLiteral("post");
        QTest::newRow("not initialised password") << QString() << QStringLiteral("password");
    }

    void unconfiguredCloudSendsNothing()
    {
        QFETCH(QString, emptyKey);
        QFETCH(QString, operation);
        // The account is added but not signed in, so the request list stays empty and the password
        // is a correct one. Any failure then comes from the configuration and not from the
        // credentials.
        m_env->cloud().addAccount(alice);
        if (emptyKey.isEmpty()) {
            CloudApp::resetForTesting();
        } else {
            // Starts from a complete section and blanks a single entry, so that entry alone
            // explains the failure. The restart has to follow the write for the services to start
            // from the changed file.
            QJsonObject section = cloudConfigSection(
                m_env->cloud().baseUrl(), m_env->cloud().apiKey(), m_env->cloud().projectId());
            section.insert(emptyKey, QString());
            writeCloudConfig(section);
            m_env->restart();
        }

        // Filled only by CloudNotConfiguredException. If the operation succeeds it stays empty,
        // and the text check below fails.
        QString failure;
        try {
            if (operation == QLatin1String("password")) {
                (void)orvanta::waitFor(
                    CloudAuth::instance()->signInWithEmailAndPassword(alice.email, alice.password));
            } else if (operation == QLatin1String("customToken")) {
                (void)orvanta::waitFor(
                    CloudAuth::instance()->signInWithCustomToken(QStringLiteral("t")));
            } else if (operation == QLatin1String("document")) {
                QVariantMap fields;
                fields.insert(QStringLiteral("a"), 1);
                (void)orvanta::waitFor(
                    CloudFirestore::instance()->addDocument(QStringLiteral("logs"), fields));
            } else if (operation == QLatin1String("function")) {
                (void)orvanta::waitFor(
                    CloudFunctions::instance()->call(QStringLiteral("fn"), QVariantMap()));
            } else {
                (void)orvanta::waitFor(CloudFunctions::instance()->post(
                    QStringLiteral("fn"), QVariantMap(), QStringLiteral("t")));
            }
        } catch (const CloudNotConfiguredException& error) {
            failure = QString::fromUtf8(error.what());
        }
        QVERIFY2(failure.contains(QLatin1String("nothing was sent")), qPrintable(failure));
        QVERIFY(m_env->cloud().requests().isEmpty());
        // A sign-in attempt that was turned down must not leave a half-made user behind.
        QCOMPARE(CloudAuth::instance()->currentUser(), std::nullopt);
    }

private:
    // Owns the fake cloud and the setup around it for the length of one test; null between
    // cleanup() and the next init().
    std::unique_ptr<CloudTestEnvironment> m_env;
};

// Provides a QCoreApplication without any GUI, which is enough for the event loop that networking
// and waitFor depend on. The .moc include is needed because the Q_OBJECT class is declared in a
// source file.
QTEST_GUILESS_MAIN(TestCloudServices)
#include "tst_cloud_services.moc"
