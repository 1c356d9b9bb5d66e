/*
 * Exercises the gateway client, from its use cases and repository down to the TLS connection,
 * against a shared FakeGateway on 127.0.0.1. The working directory, pinned certificate,
 * configuration and service locator are set up once for the run, then scripts, files and recorded
 * requests are wiped before each test so that request counts start at zero. A test scripts an
 * answer or adds files, awaits a call with waitFor(), then checks what came back and often what
 * the gateway received. Since the server is shared, a test that closes it must open it again
 * before it ends.
 */
#include "platform/async/wait_for.h"
#include "platform/http/http_client.h"
#include "platform/http/http_exception.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/utils/require_json_map.h"
#include "src/features/api_server/data/models/model_type_exception.h"
#include "src/features/gateway/data/models/gateway_models.h"
#include "src/features/gateway/data/services/gateway_session_host_service.h"
#include "src/features/gateway/domain/exceptions/gateway_configuration_exception.h"
#include "src/features/gateway/domain/repositories/i_gateway_repository.h"
#include "src/features/gateway/domain/usecases/gateway_use_cases.h"
#include "testing/async/held_shared_pool.h"
#include "testing/gateway/fake_gateway.h"
#include "testing/test_config.h"
#include "testing/tls/test_certificates.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// The text of the failure a task ends with, or empty when it succeeds.
template <typename T> QString failureText(QCoro::Task<T> task)
{
    // A failure inside the task comes out of waitFor() as an exception, and its what() text is
    // read as UTF-8 so that accented messages compare correctly. Callers tell failure from success
    // by the text being non-empty.
    try {
        orvanta::waitFor(std::move(task));
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// The paths of the answers the client took in.
class AnswerRecorder : public HttpInterceptor {
public:
    void onResponse(const HttpResponse& response) override
    {
        // Only the path is kept, without host or query, so a test can look for "/logs" whatever
        // address the gateway listens on.
        paths.append(response.request.uri.path());
    }
    QStringList paths;
};

// Rewrites the "gateway" section of the test configuration with this one key. An empty address
// stands for an installation where no gateway was configured, which
// noConfiguredGatewaySendsNothing() relies on.
void setGatewayAddress(const QString& address)
{
    writeConfigSection(QStringLiteral("gateway"),
                       QJsonObject{{QStringLiteral("address"), address}});
}

} // namespace

// One instance serves the whole run: the service locator and the fake gateway are built once and
// reused by every test. Only what init() resets may be changed freely by a test; other changes
// must be undone by the test itself.
class TestGatewayClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void gatewayInfo_data();
    void gatewayInfo();
    void cameraFilesInTheGatewaysOrder();
    void realNumbersLoseTheirFraction();
    void downloadLegacyDownloadAndDelete();
    void fullPathIsEncodedWhole_data();
    void fullPathIsEncodedWhole();
    void deleteNeverReadsItsAnswer();
    void logFiles();
    void badLastModifiedFailsTheWholeList();
    void logListingsAreReadBesideTheWindowUpToTheirLimit_data();
    void logListingsAreReadBesideTheWindowUpToTheirLimit();
    void unreadableAnswersFail_data();
    void unreadableAnswersFail();
    void failuresReachTheCaller();
    void foreignCertificateIsRefused();
    void noConfiguredGatewaySendsNothing();
    void textAndJsonForms();

private:
    // Looked up in the locator at each call, so a test gets the repository as the application
    // registered it, with its real HTTP client behind it.
    std::shared_ptr<IGatewayRepository> repository() { return sl().get<IGatewayRepository>(); }

    // Becomes the current directory of the process and holds the pinned certificate. It is a
    // member so that the folder stays in place until the last test has run.
    QTemporaryDir m_workingDir;
    // Created after the locator is initialised. foreignCertificateIsRefused() closes it for a
    // while to let another server take its place.
    std::unique_ptr<FakeGateway> m_gateway;
};

// The order matters: the certificate and the address are in place before orvanta::init() runs,
// because the services are set up from the current directory and the configuration.
void TestGatewayClient::initTestCase()
{
    QVERIFY(m_workingDir.isValid());
    // The installation pins the test gateway's certificate, as a local run does.
    QVERIFY(QFile::copy(testTlsCertificatePath(TestTlsIdentity::PinnedGateway),
                        m_workingDir.filePath(QStringLiteral("gateway_certificate.pem"))));
    QVERIFY(QDir::setCurrent(m_workingDir.path()));
    setGatewayAddress(QStringLiteral("127.0.0.1"));
    orvanta::waitFor(orvanta::init());
    m_gateway = std::make_unique<FakeGateway>();
    QVERIFY(m_gateway->listen());
    // Checks that the client's address, built from the configuration, is the one the fake server
    // listens on. Without this, the later tests would fail with connection errors that say nothing
    // of the cause.
    QCOMPARE(sl().get<GatewaySessionHostService>()->baseUrl(), m_gateway->baseUrl());
}

// The address is written again because a test may have emptied it. The camera name carries an
// accent, so a test that reads it back also checks the decoding of the text.
void TestGatewayClient::init()
{
    setGatewayAddress(QStringLiteral("127.0.0.1"));
    m_gateway->clearScripts();
    m_gateway->clearCameraFiles();
    m_gateway->clearLogFiles();
    m_gateway->server().clearRequests();
    m_gateway->setCameraName(QStringLiteral("Caméra de test"));
}

// A null camera and a missing key have to read the same way, as no camera. The gateway name ends
// with a blank in each row, which shows that the client hands it over untrimmed.
void TestGatewayClient::gatewayInfo_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("hasCamera");
    QTest::addColumn<QString>("cameraName");
    QTest::newRow("a camera") << QByteArray(R"({"cameraName":"EOS R6","gatewayName":"GW-1 "})")
                              << true << QStringLiteral("EOS R6");
    QTest::newRow("null camera") << QByteArray(R"({"cameraName":null,"gatewayName":"GW-1 "})")
                                 << false << QString();
    QTest::newRow("no camera key")
        << QByteArray(R"({"gatewayName":"GW-1 "})") << false << QString();
}

void TestGatewayClient::gatewayInfo()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, hasCamera);
    QFETCH(QString, cameraName);
    // A scripted body replaces the gateway's own answer for this path, so the exact JSON of the
    // row reaches the client.
    m_gateway->script(QStringLiteral("/gateway/info"),
                      FakeHttpAnswer::bytes(200, body, QStringLiteral("application/json")));
    const auto useCase = sl().get<GetGatewayInfoUseCase>();
    const GatewayInfoEntity info = orvanta::waitFor(useCase->execute());
    QCOMPARE(info.cameraName.has_value(), hasCamera);
    // With no camera, value_or() gives an empty string to match the row's empty name; the line
    // above is what tells "absent" from "present but empty".
    QCOMPARE(info.cameraName.value_or(QString()), cameraName);
    QCOMPARE(info.gatewayName, QStringLiteral("GW-1 "));
    const auto requests = m_gateway->requestsTo(QStringLiteral("/gateway/info"));
    // One call must make exactly one request, a GET with neither body nor query.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QStringLiteral("GET"));
    QVERIFY(requests.first().body.isEmpty());
    QVERIFY(requests.first().rawQuery.isEmpty());
}

void TestGatewayClient::cameraFilesInTheGatewaysOrder()
{
    // The pictures are added newest first and the video, dated between them, last. An order by
    // date or by name would therefore give a different list from the one expected, which is the
    // order of adding.
    const qint64 t1 = 1'700'000'300'000;
    m_gateway->addCameraPicture(QStringLiteral("IMG_0003.JPG"), t1 + 2000);
    m_gateway->addCameraPicture(QStringLiteral("IMG_0001.JPG"), t1);
    m_gateway->addCameraFile({QStringLiteral("/DCIM/100CAMERA/clip.mov"), QByteArray(10, 'x'),
                              QStringLiteral("video/quicktime"), t1 + 1000});
    const auto useCase = sl().get<GetCameraFilesUseCase>();
    const QList<CameraFileEntity> files = orvanta::waitFor(useCase->execute());
    QCOMPARE(files.size(), 3);
    QCOMPARE(files[0].fullPath, QStringLiteral("/DCIM/100CAMERA/IMG_0003.JPG"));
    QCOMPARE(files[1].fullPath, QStringLiteral("/DCIM/100CAMERA/IMG_0001.JPG"));
    QCOMPARE(files[2].mimeType, std::optional<QString>(QStringLiteral("video/quicktime")));
    QCOMPARE(files[2].size, 10);
    // The gateway sends milliseconds since the epoch. The entity must hold the same instant,
    // expressed in local time, which the next check pins because equal instants compare equal
    // whatever their time spec.
    QCOMPARE(files[1].date, QDateTime::fromMSecsSinceEpoch(t1));
    QCOMPARE(files[1].date.timeSpec(), Qt::LocalTime);
    QCOMPARE(files[1].size, m_gateway->cameraFiles()[1].content.size());
}

// JSON numbers may come with a fraction where the model wants whole ones. They are cut, not
// rounded: 2048.9 gives 2048, and 1700000000123.75 gives 1700000000123. A missing mimeType and a
// null one both read as no type.
void TestGatewayClient::realNumbersLoseTheirFraction()
{
    m_gateway->script(
        QStringLiteral("/camera/files"),
        FakeHttpAnswer::bytes(
            200,
            R"([{"fullPath":"/a.jpg","size":2048.9,"timestamp":1700000000123.75},)"
            R"({"fullPath":"/b.jpg","size":1,"mimeType":null,"timestamp":1700000000000}])",
            QStringLiteral("application/json")));
    const QList<CameraFileEntity> files = orvanta::waitFor(repository()->getCameraFiles());
    QCOMPARE(files.size(), 2);
    QCOMPARE(files[0].size, 2048);
    QCOMPARE(files[0].date.toMSecsSinceEpoch(), 1'700'000'000'123);
    QVERIFY(!files[0].mimeType);
    QVERIFY(!files[1].mimeType);
}

// Follows one picture through its life: two downloads by the two use cases give the same bytes and
// leave the file on the gateway, then the delete removes it.
void TestGatewayClient::downloadLegacyDownloadAndDelete()
{
    const FakeCameraFile picture =
        m_gateway->addCameraPicture(QStringLiteral("IMG_0042.JPG"), 1'700'000'000'000);
    const QByteArray downloaded =
        orvanta::waitFor(sl().get<DownloadCameraFileUseCase>()->fromPath(picture.fullPath));
    QCOMPARE(downloaded, picture.content);
    // FF D8 are the first two bytes of a JPEG. Finding them intact shows that the body was handled
    // as bytes, since decoding it as UTF-8 text would have replaced them.
    QVERIFY(downloaded.startsWith("\xFF\xD8"));
    const QByteArray legacy =
        orvanta::waitFor(sl().get<LegacyDownloadCameraFileUseCase>()->fromPath(picture.fullPath));
    QCOMPARE(legacy, picture.content);
    QVERIFY(m_gateway->hasCameraFile(picture.fullPath));

    orvanta::waitFor(sl().get<DeleteCameraFileUseCase>()->fromPath(picture.fullPath));
    QVERIFY(!m_gateway->hasCameraFile(picture.fullPath));
    const auto deletes = m_gateway->requestsTo(QStringLiteral("/camera/file/delete"));
    QCOMPARE(deletes.size(), 1);
    // The gateway's interface deletes through a GET, so the method is pinned here along with the
    // single request.
    QCOMPARE(deletes.first().method, QStringLiteral("GET"));

    // The file is gone: a second download fails with the gateway's 404.
    QVERIFY(failureText(repository()->downloadCameraFile(picture.fullPath)) != QString());
}

// Each path holds characters that would change the meaning of a query if sent as they are: "&" and
// "+" in the second row, and in the third a literal "%20" that must not come back as a blank.
void TestGatewayClient::fullPathIsEncodedWhole_data()
{
    QTest::addColumn<QString>("fullPath");
    QTest::newRow("slashes") << QStringLiteral("/DCIM/100CAMERA/IMG_0001.JPG");
    QTest::newRow("query characters") << QStringLiteral("/DCIM/a&b=c+d;e?f#g.jpg");
    QTest::newRow("blanks and accents") << QStringLiteral("/Photos/Séance 2 %20/été.jpg");
}

void TestGatewayClient::fullPathIsEncodedWhole()
{
    QFETCH(QString, fullPath);
    m_gateway->addCameraFile(
        {fullPath, QByteArrayLiteral("bytes"), QStringLiteral("image/jpeg"), 1'700'000'000'000});
    QCOMPARE(orvanta::waitFor(repository()->downloadCameraFile(fullPath)),
             QByteArrayLiteral("bytes"));
    const auto requests = m_gateway->requestsTo(QStringLiteral("/camera/file/download"));
    QCOMPARE(requests.size(), 1);
    // The raw query is compared as well as the decoded one. A slash must travel as %2F, and the
    // "%20" of the third row as %2520, so that one decoding on the gateway's side gives back the
    // original path.
    QCOMPARE(requests.first().rawQuery, "fullPath=" + QUrl::toPercentEncoding(fullPath));
    QCOMPARE(requests.first().queryValue(QStringLiteral("fullPath")), fullPath);
    QVERIFY(!requests.first().rawQuery.contains('/'));
}

// The body is announced as JSON but cannot be parsed. The delete must still succeed, which
// waitFor() shows by not throwing: the 200 status is enough.
void TestGatewayClient::deleteNeverReadsItsAnswer()
{
    m_gateway->script(QStringLiteral("/camera/file/delete"),
                      FakeHttpAnswer::bytes(200, "{not json", QStringLiteral("application/json")));
    orvanta::waitFor(repository()->deleteCameraFile(QStringLiteral("/x.jpg")));
    QCOMPARE(m_gateway->requestsTo(QStringLiteral("/camera/file/delete")).size(), 1);
}

// The two logs are added oldest first, and the list has to come back in that order, with line
// breaks, accents and the milliseconds of the date kept. The latest log is fetched by a call of
// its own.
void TestGatewayClient::logFiles()
{
    const QDateTime older(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    const QDateTime newer(QDate(2026, 3, 2), QTime(9, 30, 15, 250), Qt::UTC);
    m_gateway->addLogFile(
        {QStringLiteral("gateway-1.log"), QStringLiteral("ligne 1\nligne 2"), older});
    m_gateway->addLogFile({QStringLiteral("gateway-2.log"), QStringLiteral("démarrage"), newer});
    const QList<LogFileEntity> logs = orvanta::waitFor(sl().get<GetLogFilesUseCase>()->execute());
    QCOMPARE(logs.size(), 2);
    QCOMPARE(logs[0].fileName, QStringLiteral("gateway-1.log"));
    QCOMPARE(logs[0].content, QStringLiteral("ligne 1\nligne 2"));
    QCOMPARE(logs[0].lastModified, older);
    const LogFileEntity latest = orvanta::waitFor(sl().get<GetLatestLogFileUseCase>()->execute());
    QCOMPARE(latest.fileName, QStringLiteral("gateway-2.log"));
    QCOMPARE(latest.content, QStringLiteral("démarrage"));
    QCOMPARE(latest.lastModified, newer);
}

// The first entry is valid and the second has a date that cannot be read. The whole call has to
// fail, not return the one good entry, so a caller can't take a partial list for a complete one.
void TestGatewayClient::badLastModifiedFailsTheWholeList()
{
    m_gateway->script(
        QStringLiteral("/logs"),
        FakeHttpAnswer::bytes(
            200,
            R"([{"fileName":"a.log","content":"x","lastModified":"2026-03-01T08:00:00Z"},)"
            R"({"fileName":"b.log","content":"y","lastModified":"hier à 8 h"}])",
            QStringLiteral("application/json")));
    try {
        orvanta::waitFor(repository()->getLogFiles());
        QFAIL("a list with an unreadable date was read");
    } catch (const ModelTypeException& error) {
        // The error must name the field at fault, so that the failure can be traced to the answer.
        QVERIFY2(error.message().contains(QStringLiteral("lastModified")),
                 qPrintable(error.message()));
    }
}

// The first two rows sit on either side of the limit: 100,000 entries are read and 100,001
// refused. The last row goes far beyond it.
void TestGatewayClient::logListingsAreReadBesideTheWindowUpToTheirLimit_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("refused");
    QTest::newRow("100,000 entries") << 100'000 << false;
    QTest::newRow("100,001 entries") << 100'001 << true;
    QTest::newRow("1,000,000 entries") << 1'000'000 << true;
}

// The listing is read on a worker: with every worker of the shared pool held, the answer is in
// and the window's thread turns, but the reading waits for one. A listing no gateway keeps is
// refused, with a French text, before it is built.
void TestGatewayClient::logListingsAreReadBesideTheWindowUpToTheirLimit()
{
    QFETCH(int, entries);
    QFETCH(bool, refused);
    m_gateway->script(QStringLiteral("/logs"),
                      FakeHttpAnswer::bytes(200, FakeGateway::logListing(entries),
                                            QStringLiteral("application/json")));
    // The test and the client share this recorder. It tells when the answer has arrived, which may
    // be well before the reading of its body ends.
    auto answers = std::make_shared<AnswerRecorder>();
    sl().get<HttpClient>(QStringLiteral("gatewayHttpClient"))->addInterceptor(answers);

    bool done = false;
    // Stays at -1 unless the list is returned, so an empty list cannot be mistaken for a reading
    // that did not finish.
    qsizetype read = -1;
    QString failure;
    // The coroutine reaches these variables through the closure, by reference. The closure is
    // therefore kept in a named local that lives until the coroutine has ended.
    auto reading = [&]() -> QCoro::Task<> {
        try {
            read = (co_await repository()->getLogFiles()).size();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        done = true;
    };
    // Declared before the pool and the guard, so it is destroyed after them. On an early return
    // the guard runs first, freeing the workers and waiting for the end, and only then do the task
    // and the variables it uses go away.
    std::optional<QCoro::Task<>> task;
    HeldSharedPool pool;
    const auto finish = qScopeGuard([&]() {
        pool.release();
        (void)QTest::qWaitFor([&]() { return done; }, 120'000);
    });
    QVERIFY(pool.isHeld());

    // Started only once the pool is known to be held; otherwise a free worker could read the
    // listing before the check below.
    task.emplace(reading());
    // This wait turns the event loop of the window's thread, so the answer can come in although no
    // worker is free. If the listing were read on this thread, done could already be true when the
    // wait ends.
    QTRY_VERIFY_WITH_TIMEOUT(answers->paths.contains(QStringLiteral("/logs")), 120'000);
    QVERIFY2(!done, "the listing was read on the window's thread");
    pool.release();
    QTRY_VERIFY_WITH_TIMEOUT(done, 120'000);
    if (refused) {
        QCOMPARE(failure, QStringLiteral("La passerelle annonce plus de 100000 fichiers de log ; "
                                         "la liste n'a pas été lue"));
    } else {
        QCOMPARE(failure, QString());
        QCOMPARE(read, qsizetype(entries));
    }
}

// The expected column is a piece of the message: the name of the field at fault, or the kind of
// JSON that was wanted. The rows cover a missing key, a wrong type for the whole answer, a wrong
// element in a list and a wrong type for one field.
void TestGatewayClient::unreadableAnswersFail_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("info without gateway name")
        << QStringLiteral("/gateway/info") << QByteArray(R"({"cameraName":"c"})")
        << QStringLiteral("gatewayName");
    QTest::newRow("info as a list") << QStringLiteral("/gateway/info") << QByteArray("[]")
                                    << QStringLiteral("Expected JSON object but got");
    QTest::newRow("files as an object") << QStringLiteral("/camera/files") << QByteArray("{}")
                                        << QStringLiteral("Expected JSON array but got");
    QTest::newRow("a file that is not an object")
        << QStringLiteral("/camera/files") << QByteArray(R"([1])")
        << QStringLiteral("Expected JSON object but got");
    QTest::newRow("a size as text")
        << QStringLiteral("/camera/files")
        << QByteArray(R"([{"fullPath":"/a","size":"12","timestamp":1}])") << QStringLiteral("size");
    QTest::newRow("latest log without content")
        << QStringLiteral("/logs/latest")
        << QByteArray(R"({"fileName":"a","lastModified":"2026-03-01T08:00:00Z"})")
        << QStringLiteral("content");
}

void TestGatewayClient::unreadableAnswersFail()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    m_gateway->script(path, FakeHttpAnswer::bytes(200, body, QStringLiteral("application/json")));
    QString failure;
    // The path chooses which call reads the scripted body; a path other than the first two goes to
    // the latest log.
    if (path == QLatin1String("/gateway/info")) {
        failure = failureText(repository()->getGatewayInfo());
    } else if (path == QLatin1String("/camera/files")) {
        failure = failureText(repository()->getCameraFiles());
    } else {
        failure = failureText(repository()->getLatestLogFile());
    }
    QVERIFY2(failure.contains(expected), qPrintable(failure));
}

// Two kinds of failure are kept apart: an answer with an error status, which brings its response
// along, and a connection dropped with no answer at all, which must not be reported as a bad
// response.
void TestGatewayClient::failuresReachTheCaller()
{
    m_gateway->script(QStringLiteral("/camera/files"),
                      FakeGateway::errorAnswer(500, QStringLiteral("Camera busy")));
    try {
        orvanta::waitFor(repository()->getCameraFiles());
        QFAIL("a 500 answer was taken");
    } catch (const HttpException& error) {
        QCOMPARE(error.kind(), HttpExceptionKind::BadResponse);
        QVERIFY(error.response());
        QCOMPARE(error.response()->statusCode, 500);
        // The body of an error answer is still parsed, so the gateway's own message remains
        // available to the caller.
        QCOMPARE(error.response()->data.toMap().value("message").toString(),
                 QStringLiteral("Camera busy"));
    }
    m_gateway->script(QStringLiteral("/logs/latest"), FakeHttpAnswer{.closeWithoutAnswer = true});
    try {
        orvanta::waitFor(repository()->getLatestLogFile());
        QFAIL("a dropped connection was taken");
    } catch (const HttpException& error) {
        QVERIFY(error.kind() != HttpExceptionKind::BadResponse);
    }
}

// The shared gateway is closed first so that a server with another self-signed certificate can
// take its place. The client has to accept the pinned certificate only, not just any that a server
// presents.
void TestGatewayClient::foreignCertificateIsRefused()
{
    m_gateway->close();
    const auto foreign = testTlsCredentials(TestTlsIdentity::OtherSelfSigned);
    FakeGateway impostor(foreign.certificate, foreign.key);
    QVERIFY(impostor.listen());
    try {
        orvanta::waitFor(repository()->getGatewayInfo());
        QFAIL("a gateway with another certificate was trusted");
    } catch (const HttpException& error) {
        QCOMPARE(error.kind(), HttpExceptionKind::BadCertificate);
    }
    // The refusal comes during the TLS handshake, so no HTTP request, and therefore no data,
    // reaches the other server.
    QCOMPARE(impostor.server().requestCount(), 0);
    impostor.close();
    // Puts the shared gateway back for the tests that follow. The call after it also shows that a
    // refused certificate does not leave the client unable to connect again.
    QVERIFY(m_gateway->listen());
    QCOMPARE(orvanta::waitFor(repository()->getGatewayInfo()).cameraName,
             std::optional<QString>(QStringLiteral("Caméra de test")));
}

void TestGatewayClient::noConfiguredGatewaySendsNothing()
{
    // The address is emptied while the services are already running, so this also shows that the
    // configuration is read again and not kept from the start.
    setGatewayAddress(QString());
    QCOMPARE(sl().get<GatewaySessionHostService>()->effectiveHost(), QString());
    try {
        orvanta::waitFor(repository()->getCameraFiles());
        QFAIL("a request went out without a gateway address");
    } catch (const GatewayConfigurationException& error) {
        QCOMPARE(error.message(), QStringLiteral("No camera gateway address configured"));
    }
    // An exception alone would not prove that nothing was sent; the count on the gateway, which is
    // still listening, does.
    QCOMPARE(m_gateway->server().requestCount(), 0);
}

// Pins the text forms and checks that each model survives a trip through toJson() and fromJson().
// A null camera name is written as "null" in the text.
void TestGatewayClient::textAndJsonForms()
{
    const GatewayInfoModel info{std::nullopt, QStringLiteral("GW")};
    QCOMPARE(info.toString(),
             QStringLiteral("GatewayInfoModel(cameraName: null, gatewayName: GW)"));
    QCOMPARE(GatewayInfoModel::fromJson(info.toJson()), info);
    const CameraFileModel file{QStringLiteral("/a.jpg"), 12, QStringLiteral("image/jpeg"), 5};
    QCOMPARE(file.toString(), QStringLiteral("CameraFileModel(fullPath: /a.jpg, size: 12, "
                                             "mimeType: image/jpeg, timestamp: 5)"));
    QCOMPARE(CameraFileModel::fromJson(file.toJson()), file);
    const LogFileModel log{QStringLiteral("a.log"), QStringLiteral("x"),
                           QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC)};
    // A UTC date is written with its milliseconds and a final Z: 3 h 4 min 5 s 6 ms gives
    // "03:04:05.006Z".
    QCOMPARE(log.toJson().value("lastModified").toString(),
             QStringLiteral("2026-01-02T03:04:05.006Z"));
    QCOMPARE(LogFileModel::fromJson(log.toJson()), log);

    const CameraFileEntity entity{QStringLiteral("/a.jpg"), 12, std::nullopt,
                                  QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))};
    QCOMPARE(QStringList(entity.toJson().keys()),
             QStringList({"date", "fullPath", "mimeType", "size"}));
    // This date is local, so it is written without Z or offset, unlike the model's UTC date above.
    // The milliseconds appear even when they are zero.
    QCOMPARE(entity.toJson().value("date").toString(), QStringLiteral("2026-01-02T03:04:05.000"));
    // Equal entities must have equal hashes, or lookups in a QSet or QHash would miss them.
    QVERIFY(qHash(entity) == qHash(CameraFileEntity(entity)));
}

QTEST_MAIN(TestGatewayClient)
#include "tst_gateway_client.moc"
