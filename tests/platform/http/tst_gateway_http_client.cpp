/*
 * Checks how the gateway's HTTP client decides whom to trust, by connecting it to local TLS
 * servers that present different test certificates. A PEM text or a file in a given directory
 * becomes the pin when the client is built, and each later request either completes or ends as a
 * BadCertificate failure. The general client is tested beside it for ordinary chain verification
 * and its optional certificate check. The last tests cover configured addresses and timeouts, then
 * the service locator's registrations and which log each client writes to. Configuration, locator
 * and current directory are process-wide, so tests that change them put them back.
 */
#include "platform/async/wait_for.h"
#include "platform/http/http_client.h"
#include "platform/storage/app_config.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/interceptors/gateway_http_error_logging_interceptor.h"
#include "src/core/interceptors/http_error_logging_interceptor.h"
#include "src/features/gateway/data/gateway_http_client_initializer.h"
#include "testing/http/fake_tls_server.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/tls/test_certificates.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Runs the request to its end and turns the expected exception into a value that can be inspected.
// An empty result means the request succeeded; exceptions other than HttpException pass through
// and fail the test.
std::optional<HttpException> failureOf(QCoro::Task<HttpResponse> task)
{
    try {
        orvanta::waitFor(std::move(task));
    } catch (const HttpException& error) {
        return error;
    }
    return std::nullopt;
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so
// initTestCase() checks the pin for emptiness before other tests rely on it.
QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// QVERIFY returns only from this helper. The failure is recorded, but the calling test continues
// with its next line.
void writeText(const QString& path, const QString& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

void writeConfig(const QJsonObject& root)
{
    const QString path = AppConfig::userFilePath();
    // Opening a file for writing does not create its parent directories, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
    // Closing flushes the buffered text to disk. Reloading before that could read an empty or
    // partial file.
    file.close();
    AppConfig::reload();
}

} // namespace

class TestGatewayHttpClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void pinnedCertificateIsAccepted();
    void otherCertificatesAreRefused_data();
    void otherCertificatesAreRefused();
    void workingDirectoryFileReplacesAsset();
    void unreadableFileKeepsAsset();
    void pinTextWithOtherLineBreaksStillNamesTheSameCertificate();
    void invalidPinnedTextFailsEveryRequest();
    void generalClientVerifiesWithItsRoots();
    void timeoutsAndBaseAddress();
    void registrations();

private:
    // PEM text of the test gateway's certificate, loaded once in initTestCase() and passed as the
    // built-in pin wherever a client is made directly.
    QString m_pinnedText;
    // A directory that holds no "gateway_certificate.pem", for tests where the text passed in must
    // be the one that counts.
    QString m_emptyDir;
    QTemporaryDir m_tempDir;

    // Starts the server with a single answer and returns its address with a trailing slash, so
    // callers append "gateway/info" without a leading one. An empty string means it could not
    // listen.
    QString serve(FakeTlsServer& server)
    {
        server.setAnswer(QStringLiteral("GET"), QStringLiteral("/gateway/info"),
                         FakeHttpAnswer::json(200, QVariantMap{{"cameraName", "cam"}}));
        if (!server.listen()) {
            return {};
        }
        return server.baseUrl() + QLatin1Char('/');
    }
};

void TestGatewayHttpClient::initTestCase()
{
    QVERIFY(m_tempDir.isValid());
    m_emptyDir = m_tempDir.filePath(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(m_emptyDir));
    // The shipped pin is a real certificate, and none of the test identities: its key is
    // nowhere in the tree.
    const QString shipped = readText(QStringLiteral(":/gateway_certificate.pem"));
    QVERIFY(!QSslCertificate(shipped.toUtf8()).isNull());
    QVERIFY(QSslCertificate(shipped.toUtf8()) !=
            testTlsCredentials(TestTlsIdentity::PinnedGateway).certificate);
    // The tests pin the test gateway's certificate, whose key the fake gateway serves with.
    m_pinnedText = readText(testTlsCertificatePath(TestTlsIdentity::PinnedGateway));
    QVERIFY(!m_pinnedText.isEmpty());
}

void TestGatewayHttpClient::cleanup()
{
    // The locator is shared by the whole process, so registrations made in one test would
    // otherwise still be there in the next.
    sl().reset();
}

void TestGatewayHttpClient::pinnedCertificateIsAccepted()
{
    const auto credentials = testTlsCredentials(TestTlsIdentity::PinnedGateway);
    FakeTlsServer server(credentials.certificate, credentials.key);
    const QString base = serve(server);
    QVERIFY(!base.isEmpty());
    auto client = GatewayHttpClientInitializer::init(m_pinnedText, m_emptyDir);
    // The certificate names "orvanta-gateway.local", not 127.0.0.1: only the pin lets it in.
    const HttpResponse response =
        orvanta::waitFor(client->get(base + QStringLiteral("gateway/info")));
    QCOMPARE(response.statusCode, 200);
    QCOMPARE(response.data.toMap().value("cameraName").toString(), QStringLiteral("cam"));
    // Counted on the server's side: the single request took one complete handshake, with no
    // refused attempt and retry behind it.
    QCOMPARE(server.handshakesCompleted(), 1);
}

void TestGatewayHttpClient::otherCertificatesAreRefused_data()
{
    // The enum travels as int and is cast back in the test, which avoids registering it as a meta
    // type for the data table.
    QTest::addColumn<int>("identity");
    QTest::newRow("another self-signed certificate")
        << static_cast<int>(TestTlsIdentity::OtherSelfSigned);
    QTest::newRow("a certificate for another host") << static_cast<int>(TestTlsIdentity::OtherHost);
    QTest::newRow("a valid chain the gateway does not trust")
        << static_cast<int>(TestTlsIdentity::LoopbackByTestCa);
}

void TestGatewayHttpClient::otherCertificatesAreRefused()
{
    QFETCH(int, identity);
    const auto credentials = testTlsCredentials(static_cast<TestTlsIdentity>(identity));
    // Makes sure the server has a real identity to present. With empty credentials the handshake
    // would fail as well, but for a reason this test is not about.
    QVERIFY(!credentials.certificate.isNull());
    QVERIFY(!credentials.key.isNull());
    FakeTlsServer server(credentials.certificate, credentials.key);
    const QString base = serve(server);
    auto client = GatewayHttpClientInitializer::init(m_pinnedText, m_emptyDir);
    const auto error = failureOf(client->get(base + QStringLiteral("gateway/info")));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpExceptionKind::BadCertificate);
    // The refusal has to fall during the handshake. A count of zero shows that the request, with
    // its path and headers, was not handed to the wrong server.
    QCOMPARE(server.requestCount(), 0);
}

void TestGatewayHttpClient::workingDirectoryFileReplacesAsset()
{
    QTemporaryDir dir;
    const QString other = readText(testTlsCertificatePath(TestTlsIdentity::OtherSelfSigned));
    writeText(dir.filePath(QStringLiteral("gateway_certificate.pem")), other);
    // The file's text wins over the text passed in, and it is returned unchanged.
    QCOMPARE(GatewayHttpClientInitializer::chooseCertificateText(m_pinnedText, dir.path()), other);
    auto client = GatewayHttpClientInitializer::init(m_pinnedText, dir.path());

    const auto otherCredentials = testTlsCredentials(TestTlsIdentity::OtherSelfSigned);
    FakeTlsServer otherServer(otherCredentials.certificate, otherCredentials.key);
    const QString otherBase = serve(otherServer);
    QCOMPARE(orvanta::waitFor(client->get(otherBase + QStringLiteral("gateway/info"))).statusCode,
             200);

    const auto pinned = testTlsCredentials(TestTlsIdentity::PinnedGateway);
    FakeTlsServer assetServer(pinned.certificate, pinned.key);
    const QString assetBase = serve(assetServer);
    // The file replaces the built-in pin and does not add to it: the certificate that was accepted
    // by default is now refused by this client.
    const auto error = failureOf(client->get(assetBase + QStringLiteral("gateway/info")));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpExceptionKind::BadCertificate);

    // The file is read when the client is built: a later change does not apply to it.
    writeText(dir.filePath(QStringLiteral("gateway_certificate.pem")), m_pinnedText);
    // The file now names the very certificate this server presents. A client that read the file
    // again on each request would succeed here, so a failure shows that the pin was fixed at
    // construction.
    QVERIFY(failureOf(client->get(assetBase + QStringLiteral("gateway/info"))));
}

void TestGatewayHttpClient::unreadableFileKeepsAsset()
{
    QTemporaryDir dir;
    // A folder by that name exists but cannot be read as a file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("gateway_certificate.pem")));
    QCOMPARE(GatewayHttpClientInitializer::chooseCertificateText(m_pinnedText, dir.path()),
             m_pinnedText);
    // An absent file has the same effect as an unreadable one: the built-in text is used.
    QCOMPARE(GatewayHttpClientInitializer::chooseCertificateText(m_pinnedText, m_emptyDir),
             m_pinnedText);
}

void TestGatewayHttpClient::pinTextWithOtherLineBreaksStillNamesTheSameCertificate()
{
    // The pin compares certificates, not their text: the same certificate written with CRLF
    // line breaks is still the pinned one, while any other certificate stays refused.
    QString crlf = m_pinnedText;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    auto client = GatewayHttpClientInitializer::init(crlf, m_emptyDir);
    const auto pinned = testTlsCredentials(TestTlsIdentity::PinnedGateway);
    FakeTlsServer server(pinned.certificate, pinned.key);
    const QString base = serve(server);
    QCOMPARE(orvanta::waitFor(client->get(base + QStringLiteral("gateway/info"))).statusCode, 200);
}

void TestGatewayHttpClient::invalidPinnedTextFailsEveryRequest()
{
    QString broken = m_pinnedText;
    // When the text opens with the 27-character BEGIN line and a line break, the encoded body
    // starts at position 28, so position 40 lies inside it. An exclamation mark is not a Base64
    // character, and the markers around the body stay intact.
    broken.replace(40, 4, QStringLiteral("!!!!"));
    // Has to be set up before the warning is printed. It also acts as a check, because Qt Test
    // fails the function if an announced message does not arrive.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a PEM certificate"));
    auto client = GatewayHttpClientInitializer::init(broken, m_emptyDir);
    const auto pinned = testTlsCredentials(TestTlsIdentity::PinnedGateway);
    FakeTlsServer server(pinned.certificate, pinned.key);
    const QString base = serve(server);
    // The server holds the genuine pinned identity and is refused all the same. A pin that cannot
    // be parsed matches nothing; it does not switch the comparison off.
    const auto error = failureOf(client->get(base + QStringLiteral("gateway/info")));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpExceptionKind::BadCertificate);
}

// One server, three clients. The certificate stays the same throughout, so the differing results
// come only from the roots and the check each client was given.
void TestGatewayHttpClient::generalClientVerifiesWithItsRoots()
{
    const auto credentials = testTlsCredentials(TestTlsIdentity::LoopbackByTestCa);
    FakeTlsServer server(credentials.certificate, credentials.key);
    const QString base = serve(server);
    {
        // No check and an unknown issuer: refused.
        HttpClient client;
        const auto error = failureOf(client.get(base + QStringLiteral("gateway/info")));
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpExceptionKind::BadCertificate);
    }
    {
        // Issuer trusted: the platform's verification passes and no check is asked.
        HttpClientOptions options;
        // Trusting the test CA is the only option changed from the refused client above, so it
        // alone accounts for the success.
        options.caCertificates = {testCaCertificate()};
        HttpClient client(options);
        // The check both counts and refuses. Were it asked despite a passing verification, the
        // request would fail and the counter would leave zero.
        int checks = 0;
        client.setCertificateCheck(
            [&checks](const QSslCertificate&, const QString&, const QList<QSslError>&) {
                ++checks;
                return false;
            });
        QCOMPARE(orvanta::waitFor(client.get(base + QStringLiteral("gateway/info"))).statusCode,
                 200);
        QCOMPARE(checks, 0);
    }
    {
        // A check sees the presented certificate and the host, and decides.
        HttpClient client;
        QSslCertificate seen;
        QString seenHost;
        client.setCertificateCheck(
            [&](const QSslCertificate& peer, const QString& host, const QList<QSslError>& errors) {
                seen = peer;
                seenHost = host;
                // Accepts only when the platform reported errors. The request succeeding therefore
                // proves that the check was handed the verification errors along with the
                // certificate.
                return !errors.isEmpty();
            });
        QCOMPARE(orvanta::waitFor(client.get(base + QStringLiteral("gateway/info"))).statusCode,
                 200);
        QCOMPARE(seen, credentials.certificate);
        QCOMPARE(seenHost, QStringLiteral("127.0.0.1"));
    }
}

void TestGatewayHttpClient::timeoutsAndBaseAddress()
{
    // With an empty address the base URL stays empty too, and is not padded into something like a
    // bare scheme and port. A client can still be built; it simply has no base.
    writeConfig(QJsonObject{{"gateway", QJsonObject{{"address", ""}}}});
    QCOMPARE(GatewayHttpClientInitializer::configuredBaseUrl(), QString());
    auto unset = GatewayHttpClientInitializer::init(m_pinnedText, m_emptyDir);
    QCOMPARE(unset->options().baseUrl, QString());
    QCOMPARE(unset->options().connectTimeoutMs, 5000);
    QCOMPARE(unset->options().sendTimeoutMs, 20000);
    QCOMPARE(unset->options().receiveTimeoutMs, 20000);
    // The gateway client does not take in the system's root certificates, so a publicly issued
    // certificate gains nothing from them.
    QVERIFY(!unset->options().trustSystemCaCertificates);

    writeConfig(QJsonObject{{"gateway", QJsonObject{{"address", "192.168.50.1"}}}});
    auto configured = GatewayHttpClientInitializer::init(m_pinnedText, m_emptyDir);
    QCOMPARE(configured->options().baseUrl, QStringLiteral("https://192.168.50.1:5001/"));
    // Both steps are needed to undo writeConfig(): removing the file clears the disk, and
    // reloading clears the values already held in memory.
    QFile::remove(AppConfig::userFilePath());
    AppConfig::reload();
}

void TestGatewayHttpClient::registrations()
{
    sl().reset();
    // Two separate recorders under the same interface, one registered without a name and one as
    // "gatewayLog". A failure sent to the wrong log then shows in the counts at the end.
    auto mainLog = std::make_shared<RecordingLogRepository>();
    auto gatewayLog = std::make_shared<RecordingLogRepository>();
    sl().registerSingleton<ILogRepository>(mainLog);
    sl().registerSingleton<ILogRepository>(gatewayLog, QStringLiteral("gatewayLog"));
    // The installation's own certificate, as "gateway_certificate.pem" in the working
    // directory, replaces the shipped one.
    QTemporaryDir workingDir;
    writeText(QDir(workingDir.path()).filePath(QStringLiteral("gateway_certificate.pem")),
              m_pinnedText);
    const QString previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingDir.path()));
    // Restores the directory on any way out, including a failed check that returns early. Being
    // declared after workingDir it is destroyed first, so the process has left the temporary
    // directory before that is deleted.
    const auto restoreDir = qScopeGuard([previousDir]() { QDir::setCurrent(previousDir); });
    orvanta::waitFor(initExternal());

    const auto general = sl().get<HttpClient>();
    // Two lookups give two objects: the general client is made anew for each caller, so options or
    // interceptors changed by one do not reach another. The gateway client below is a single
    // shared instance.
    QVERIFY(general != sl().get<HttpClient>());
    QCOMPARE(general->options().connectTimeoutMs, 2000);
    QCOMPARE(general->options().sendTimeoutMs, 6000);
    QCOMPARE(general->options().receiveTimeoutMs, 6000);
    QCOMPARE(general->interceptors().size(), std::size_t(1));
    // The cast gives null for any other interceptor type, so this checks the concrete class behind
    // the interface pointer.
    QVERIFY(dynamic_cast<HttpErrorLoggingInterceptor*>(general->interceptors().front().get()));

    const auto gateway = sl().get<HttpClient>(QStringLiteral("gatewayHttpClient"));
    QCOMPARE(gateway, sl().get<HttpClient>(QStringLiteral("gatewayHttpClient")));
    QCOMPARE(gateway->options().connectTimeoutMs, 5000);
    QCOMPARE(gateway->interceptors().size(), std::size_t(1));
    QVERIFY(
        dynamic_cast<GatewayHttpErrorLoggingInterceptor*>(gateway->interceptors().front().get()));

    // The gateway client trusts that pin and writes its failures to "gatewayLog".
    const auto pinned = testTlsCredentials(TestTlsIdentity::PinnedGateway);
    FakeTlsServer server(pinned.certificate, pinned.key);
    const QString base = serve(server);
    // Added after serve() has started the server, beside its "/gateway/info" answer. The same
    // server thus offers one request that succeeds and one that fails with 500.
    server.setAnswer(QStringLiteral("GET"), QStringLiteral("/logs"),
                     FakeHttpAnswer::json(500, QVariantMap{{"message", "m"}}));
    QCOMPARE(orvanta::waitFor(gateway->get(base + QStringLiteral("gateway/info"))).statusCode, 200);
    QVERIFY(failureOf(gateway->get(base + QStringLiteral("logs"))));
    // Exactly one entry after two requests: the 200 is not logged, the 500 is logged once, and the
    // default log stays untouched.
    QCOMPARE(gatewayLog->count(), 1);
    QCOMPARE(mainLog->count(), 0);

    // The general client writes to the default log.
    FakeHttpServer plain;
    QVERIFY(plain.listen());
    // No answer was set on this server, so the path fails. It also speaks plain HTTP, which keeps
    // certificates out of this last step.
    QVERIFY(failureOf(general->get(plain.baseUrl() + QStringLiteral("/missing"))));
    QCOMPARE(mainLog->count(), 1);
    // Still one, from the earlier gateway failure: the general client's error did not reach the
    // gateway's log.
    QCOMPARE(gatewayLog->count(), 1);
}

QTEST_GUILESS_MAIN(TestGatewayHttpClient)
#include "tst_gateway_http_client.moc"
