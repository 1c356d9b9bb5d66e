/*
 * Runs CloudLogSender against a fake cloud service and checks which log entries become documents,
 * what those documents hold, and that failures stay inside the sender. Before each test a fresh
 * environment, a virtual clock at a fixed instant and a zeroed count of unhandled errors are set
 * up, and afterwards the error handler is taken away. A test signs in first when its case needs a
 * user, then either waits for the bool that sendNow() yields or calls send() and polls the
 * documents that the fake has stored.
 */
#include "platform/async/fire_and_forget.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/http/http_exception.h"
#include "platform/storage/app_config.h"
#include "platform/time/clock.h"
#include "src/core/services/package_info.h"
#include "src/features/log/data/cloud_log_sender.h"
#include "testing/cloud/cloud_test_config.h"
#include "testing/cloud/cloud_test_environment.h"

#include "platform/async/wait_for.h"

#include <QCoroTask>
#include <QSysInfo>
#include <QTest>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// The uid and email given here are what documentCarriesEveryField() expects to find in the written
// document.
const FakeCloudAccount alice{QStringLiteral("alice@example.com"), QStringLiteral("s3cret-pass"),
                             QStringLiteral("uid-alice"), false};

// Packs an HttpException into an exception_ptr without throwing it. A response is attached for
// BadResponse alone, with status 500; the other kinds leave the optional empty.
std::exception_ptr httpFailure(HttpExceptionKind kind)
{
    HttpRequestOptions request;
    request.path = QStringLiteral("http://127.0.0.1:32768/api/patients");
    std::optional<HttpResponse> response;
    if (kind == HttpExceptionKind::BadResponse) {
        response = HttpResponse{};
        response->statusCode = 500;
    }
    return std::make_exception_ptr(
        HttpException(kind, request, response, QStringLiteral("The request failed.")));
}

using ErrorFactory = std::function<std::exception_ptr()>;

} // namespace

// The test table stores its cells as QVariant, so the std::function type has to be known to the
// meta-type system before addColumn and QFETCH can use it. The macro must stand at global scope,
// outside the anonymous namespace.
Q_DECLARE_METATYPE(ErrorFactory)

class TestCloudLogSender : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so a row does not see
    // the sign-in or the documents of the row before it.
    void init()
    {
        m_env = std::make_unique<CloudTestEnvironment>();
        // Version and build number are joined with a plus sign in the document: 2.3.4 and 56 give
        // "2.3.4+56".
        PackageInfo::set(PackageInfo{QStringLiteral("2.3.4"), QStringLiteral("56")});
        // Milliseconds since the epoch. The start is fixed so that the expiry date can be compared
        // exactly.
        m_clock = std::make_shared<VirtualClock>(1'700'000'000'000);
        m_unhandled = 0;
        // The handler captures this test object and counts errors that escape from detached work,
        // such as the work begun by send(). cleanup() has to take it away again.
        setUnhandledErrorHandler([this](std::exception_ptr, const QString&) { ++m_unhandled; });
    }
    void cleanup()
    {
        // Removed before the environment goes, so that an error reported during its teardown does
        // not reach the lambda.
        setUnhandledErrorHandler({});
        m_env.reset();
    }

    void documentCarriesEveryField()
    {
        m_env->signIn(alice);
        CloudLogSender sender(m_clock);
        // The ts field is compared with real time, unlike expireAt, which follows the virtual
        // clock. One second of slack on each side absorbs rounding.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        QVERIFY(orvanta::waitFor(sender.sendNow(
            QStringLiteral("exception"), QStringLiteral("Unhandled error"),
            std::make_exception_ptr(std::runtime_error("boom")), QStringLiteral("#0   main"))));

        const QList<FakeCloudDocument> documents = m_env->cloud().documents(QStringLiteral("logs"));
        QCOMPARE(documents.size(), 1);
        const QVariantMap& fields = documents.first().fields;
        // The complete sorted key list is compared, so an extra field fails the test just as a
        // missing one does.
        QStringList keys = fields.keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"appVersion", "email", "error", "expireAt", "hostname", "level",
                                    "message", "osVersion", "platform", "stack", "ts", "uid"}));
        QCOMPARE(fields.value("level").toString(), QStringLiteral("exception"));
        QCOMPARE(fields.value("message").toString(), QStringLiteral("Unhandled error"));
        QCOMPARE(fields.value("error").toString(), QStringLiteral("boom"));
        QCOMPARE(fields.value("stack").toString(), QStringLiteral("#0   main"));
        QCOMPARE(fields.value("uid").toString(), alice.uid);
        QCOMPARE(fields.value("email").toString(), alice.email);
        QCOMPARE(fields.value("hostname").toString(), QSysInfo::machineHostName());
        QCOMPARE(fields.value("platform").toString(), QStringLiteral("linux"));
        QCOMPARE(fields.value("osVersion").toString(), QSysInfo::prettyProductName());
        QCOMPARE(fields.value("appVersion").toString(), QStringLiteral("2.3.4+56"));
        // 5'184'000'000 ms is 60 × 86'400'000 ms, so the document expires 60 days after the time
        // on the virtual clock.
        QCOMPARE(fields.value("expireAt").toDateTime(),
                 QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + 5'184'000'000, Qt::UTC));
        const QDateTime ts = fields.value("ts").toDateTime();
        QVERIFY(ts >= before);
        QVERIFY(ts <= QDateTime::currentDateTimeUtc().addSecs(1));
        // Written as the signed-in user.
        QVERIFY(m_env->cloud().isValidIdToken(
            QString::fromUtf8(documents.first().authorization.mid(7))));
    }

    // The custom token's user has no e-mail, the error pointer is null and the stack is empty.
    // Each of these must still appear as a field that holds null.
    void absentValuesAreNull()
    {
        m_env->cloud().addCustomToken(QStringLiteral("custom"), QStringLiteral("uid-no-mail"));
        (void)orvanta::waitFor(
            CloudAuth::instance()->signInWithCustomToken(QStringLiteral("custom")));
        CloudLogSender sender(m_clock);
        QVERIFY(orvanta::waitFor(
            sender.sendNow(QStringLiteral("error"), QStringLiteral("Plain"), nullptr, QString())));
        const QVariantMap fields = m_env->cloud().documents().first().fields;
        QCOMPARE(fields.value("level").toString(), QStringLiteral("error"));
        QCOMPARE(fields.value("uid").toString(), QStringLiteral("uid-no-mail"));
        for (const char* key : {"error", "stack", "email"}) {
            // Names the key when it is missing. Without this check, value() would return an
            // invalid QVariant, and the type comparison below would fail without saying which
            // field is absent.
            QVERIFY2(fields.contains(key), key);
            QCOMPARE(fields.value(key).typeId(), int(QMetaType::Nullptr));
        }
    }

    void sendRules_data()
    {
        QTest::addColumn<QString>("message");
        // The column holds a factory, so the exception is created when the row runs and not when
        // the table is built.
        QTest::addColumn<ErrorFactory>("error");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("sent");

        const QString plain = QStringLiteral("Loading patients failed");
        QTest::newRow("connection time-out") << plain << ErrorFactory([] {
            return httpFailure(HttpExceptionKind::ConnectionTimeout);
        }) << true << false;
        QTest::newRow("send time-out")
            << plain << ErrorFactory([] { return httpFailure(HttpExceptionKind::SendTimeout); })
            << true << false;
        QTest::newRow("receive time-out")
            << plain << ErrorFactory([] { return httpFailure(HttpExceptionKind::ReceiveTimeout); })
            << true << false;
        // An HttpException is not held back as such: the three time-out kinds are, while a 500
        // answer and a connection error are sent.
        QTest::newRow("bad response 500")
            << plain << ErrorFactory([] { return httpFailure(HttpExceptionKind::BadResponse); })
            << true << true;
        QTest::newRow("connection error")
            << plain << ErrorFactory([] { return httpFailure(HttpExceptionKind::ConnectionError); })
            << true << true;
        // Here the telling text is in the message and the error is null. The next row puts such a
        // text in the error and keeps an ordinary message, so both places have to be examined.
        QTest::newRow("server search message")
            << QStringLiteral("Search: An error occurred discovering the server IP address (x)")
            << ErrorFactory([] { return std::exception_ptr(); }) << true << false;
        QTest::newRow("server search error") << plain << ErrorFactory([] {
            return std::make_exception_ptr(
                std::runtime_error("Exception: Server IP could not be found on 10.0.0.0/24"));
        }) << true << false;
        QTest::newRow("ordinary error") << plain << ErrorFactory([] {
            return std::make_exception_ptr(std::runtime_error("boom"));
        }) << true << true;
        // Same message and error as the row above; the missing user is the one difference that
        // stops the document.
        QTest::newRow("no signed-in user") << plain << ErrorFactory([] {
            return std::make_exception_ptr(std::runtime_error("boom"));
        }) << false << false;
    }

    void sendRules()
    {
        QFETCH(QString, message);
        QFETCH(ErrorFactory, error);
        QFETCH(bool, signedIn);
        QFETCH(bool, sent);
        if (signedIn) {
            m_env->signIn(alice);
        }
        // Must follow the sign-in: requests recorded up to here would otherwise spoil the check
        // below that nothing was requested.
        m_env->cloud().clearRecords();
        CloudLogSender sender(m_clock);
        QCOMPARE(
            orvanta::waitFor(sender.sendNow(QStringLiteral("error"), message, error(), QString())),
            sent);
        QCOMPARE(m_env->cloud().documents().size(), sent ? 1 : 0);
        // An entry that is held back must not cause any request, so the decision has to be made
        // before the network is used.
        if (!sent) {
            QVERIFY(m_env->cloud().requests().isEmpty());
        }
    }

    void failuresAreSwallowed_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("database refuses") << QStringLiteral("refuse");
        QTest::newRow("not configured") << QStringLiteral("unconfigured");
        QTest::newRow("not initialised") << QStringLiteral("uninitialised");
        QTest::newRow("cloud gone") << QStringLiteral("gone");
    }

    void failuresAreSwallowed()
    {
        QFETCH(QString, situation);
        m_env->signIn(alice);
        if (situation == QLatin1String("refuse")) {
            m_env->cloud().setDocumentFailure(
                403, QStringLiteral("Missing or insufficient permissions."));
        } else if (situation == QLatin1String("unconfigured")) {
            // Writes changed settings and initialises the app again from them, so that the sender
            // meets the new configuration and not the one the environment had set up.
            QJsonObject section =
                cloudConfigSection(m_env->cloud().baseUrl(), QString(), m_env->cloud().projectId());
            writeCloudConfig(section);
            orvanta::waitFor(
                CloudApp::initializeApp(CloudOptions::fromConfig(AppConfig::current())));
        } else if (situation == QLatin1String("uninitialised")) {
            // Done after the sign-in, so the sender finds no initialised app although a user had
            // been signed in.
            CloudApp::resetForTesting();
        } else {
            m_env->cloud().stop();
        }
        CloudLogSender sender(m_clock);
        QCOMPARE(orvanta::waitFor(sender.sendNow(QStringLiteral("error"), QStringLiteral("m"),
                                                 nullptr, QString())),
                 false);
        // The same entry once more through send(), which returns no result. The short wait runs
        // the event loop, giving the detached work time to fail before the documents and the error
        // count are examined.
        sender.send(QStringLiteral("error"), QStringLiteral("m"), nullptr, QString());
        QTest::qWait(50);
        QVERIFY(m_env->cloud().documents().isEmpty());
        QCOMPARE(m_unhandled, 0);
    }

    void sendReturnsBeforeTheDocumentIsWritten()
    {
        m_env->signIn(alice);
        CloudLogSender sender(m_clock);
        sender.send(QStringLiteral("error"), QStringLiteral("Later"),
                    std::make_exception_ptr(std::runtime_error("boom")), QString());
        // No event loop has run since send(), so the document cannot have been stored yet. The
        // QTRY_COMPARE below runs the loop until it is.
        QVERIFY(m_env->cloud().documents().isEmpty());
        QTRY_COMPARE(m_env->cloud().documents().size(), 1);
        QCOMPARE(m_env->cloud().documents().first().fields.value("message").toString(),
                 QStringLiteral("Later"));
        QCOMPARE(m_unhandled, 0);
    }

private:
    std::unique_ptr<CloudTestEnvironment> m_env;
    // Shared with each sender that a test builds.
    std::shared_ptr<VirtualClock> m_clock;
    int m_unhandled = 0;
};

// Runs with a QCoreApplication: an event loop is needed for the waits, a display is not.
QTEST_GUILESS_MAIN(TestCloudLogSender)
#include "tst_cloud_log_sender.moc"
