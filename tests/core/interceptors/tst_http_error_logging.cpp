/*
 * Checks how a failed HTTP request becomes a log entry. The block tests compare the text built
 * from a hand-made failure; the others run a real HttpClient with a logging interceptor against
 * local servers, catch the failure with failureOf(), then count log entries and console lines. The
 * general interceptor is expected to obey skipErrorLog and to keep connection time-outs out of the
 * log. The gateway one ignores that flag and logs those time-outs, but stays silent for
 * gateway/info. init() replaces the log before each test row, so a client must be built inside the
 * test that uses it.
 */
#include "platform/async/wait_for.h"
#include "platform/http/http_client.h"
#include "src/core/interceptors/gateway_http_error_logging_interceptor.h"
#include "src/core/interceptors/http_error_block.h"
#include "src/core/interceptors/http_error_logging_interceptor.h"
#include "testing/http/fake_http_server.h"
#include "testing/http/full_backlog_listener.h"
#include "testing/logging/recording_log_repository.h"

#include <QTest>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Every console message while it lives.
class ConsoleCapture {
public:
    // Empties the shared list and then takes over Qt's message handler. Messages are not passed on
    // to the previous handler, so they do not appear in the test output meanwhile.
    ConsoleCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&ConsoleCapture::handle);
    }
    // Puts the previous handler back, also when a failed QVERIFY returns early from the test.
    ~ConsoleCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        s_lines.append(message);
    }
    // Static because Qt takes a plain function pointer as handler, which has no object to write
    // to. Two captures alive at once would therefore share, and clear, the same lines.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Runs the task to its end and hands back the HttpException it threw, or nullopt when the request
// succeeded. Any other exception passes through and fails the test, which
// generalLogFailureDoesNotReachCaller() relies on.
std::optional<HttpException> failureOf(QCoro::Task<HttpResponse> task)
{
    try {
        orvanta::waitFor(std::move(task));
    } catch (const HttpException& error) {
        return error;
    }
    return std::nullopt;
}

// Builds a request as the block builder sees it without a client having prepared it, which is why
// the resolved uri is filled in here by hand.
HttpRequestOptions requestTo(const QString& method, const QString& address)
{
    HttpRequestOptions request;
    request.method = method;
    request.path = address;
    request.uri = QUrl(address);
    return request;
}

// Builds a received answer by hand. The block tests use status 0 for an answer that carries no
// status.
HttpResponse answer(int status, HttpHeaders headers, QVariant data)
{
    HttpResponse response;
    response.statusCode = status;
    response.headers = std::move(headers);
    response.data = std::move(data);
    return response;
}

} // namespace

// Holds one server for the whole run and one recording log per test row. The names of the slots
// tell which interceptor they exercise: general or gateway.
class TestHttpErrorLogging : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void block_data();
    void block();

    void generalLogsFailureWithItsBlock();
    void generalSkipErrorLogLeavesNoTrace_data();
    void generalSkipErrorLogLeavesNoTrace();
    void generalConnectionTimeoutOnlyPrintsConsoleLine();
    void generalLogsSendAndReceiveTimeouts();
    void generalSuccessLogsNothing();
    void generalLogFailureDoesNotReachCaller();
    void generalLooksLogUpLazily();

    void gatewayInfoIsNeverLogged_data();
    void gatewayInfoIsNeverLogged();
    void gatewayDownloadFailuresAreLogged_data();
    void gatewayDownloadFailuresAreLogged();
    void gatewayIgnoresSkipErrorLog();

private:
    // Owned by this object as its QObject parent; the same port serves all tests.
    FakeHttpServer* m_server = nullptr;
    // Shared with the interceptors of the clients built in a test, so the test reads here what
    // they logged.
    std::shared_ptr<RecordingLogRepository> m_log;

    // Client for the general interceptor, pointed at the shared server. Tests that need another
    // server pass an absolute address instead of a path, and tests of a time-out shorten just the
    // one they are after.
    std::unique_ptr<HttpClient> generalClient(int connectMs = 2000, int sendMs = 6000,
                                              int receiveMs = 6000) const
    {
        HttpClientOptions options;
        options.baseUrl = m_server->baseUrl();
        options.connectTimeoutMs = connectMs;
        options.sendTimeoutMs = sendMs;
        options.receiveTimeoutMs = receiveMs;
        auto client = std::make_unique<HttpClient>(options);
        client->addInterceptor(std::make_shared<HttpErrorLoggingInterceptor>(m_log));
        return client;
    }
    // Client for the gateway interceptor. The base address is a parameter because some rows need
    // an address that refuses or does not complete connections. Callers end it with a slash and
    // ask for paths without a leading one.
    std::unique_ptr<HttpClient> gatewayClient(const QString& baseUrl, int connectMs = 5000,
                                              int receiveMs = 20000) const
    {
        HttpClientOptions options;
        options.baseUrl = baseUrl;
        options.connectTimeoutMs = connectMs;
        options.sendTimeoutMs = 20000;
        options.receiveTimeoutMs = receiveMs;
        auto client = std::make_unique<HttpClient>(options);
        client->addInterceptor(std::make_shared<GatewayHttpErrorLoggingInterceptor>(m_log));
        return client;
    }
};

void TestHttpErrorLogging::initTestCase()
{
    // When listening fails here, Qt Test runs none of the test functions.
    m_server = new FakeHttpServer(this);
    QVERIFY(m_server->listen());
}

void TestHttpErrorLogging::init()
{
    // Qt Test calls init() before each data row too, so the counts of log entries start from zero
    // in each row.
    m_log = std::make_shared<RecordingLogRepository>();
    m_server->clearRequests();
}

void TestHttpErrorLogging::block_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<HttpRequestOptions>("request");
    QTest::addColumn<std::optional<HttpResponse>>("response");
    QTest::addColumn<QString>("expected");

    // Carries percent-encoded characters on purpose. The block must show the address as sent:
    // decoding would turn u%201 into u 1 and d%2B1 into d+1, which is another request.
    const QString address =
        QStringLiteral("http://127.0.0.1:32768/api/users/u%201/patients?deviceId=d%2B1");
    {
        HttpRequestOptions request = requestTo(QStringLiteral("POST"), address);
        // The expected block keeps the word Bearer but replaces the token with ***. Request header
        // names keep the case they were given.
        request.headers = {{QStringLiteral("Authorization"), QStringLiteral("Bearer secret-token")},
                           {QStringLiteral("X-Trace"), QStringLiteral("t1")},
                           {QStringLiteral("content-type"), QStringLiteral("application/json")}};
        // A QVariantMap is sorted by key, so the JSON text is the same on each run. The accented
        // letter must come out as it is, not as an escape.
        request.data = QVariantMap{{"firstName", "Zoé"}, {"lastName", "Durand"}};
        // Two spellings of the same header: the block lower-cases response header names and joins
        // the values, giving set-cookie: [a=1, b=2].
        const auto response = answer(
            404,
            {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
             {QStringLiteral("Set-Cookie"), QStringLiteral("a=1")},
             {QStringLiteral("set-cookie"), QStringLiteral("b=2")}},
            QVariantMap{{"error", QVariantMap{{"code", "USER_NOT_FOUND"}, {"message", "m"}}}});
        QTest::newRow("404 with headers and data")
            << static_cast<int>(HttpExceptionKind::BadResponse) << request
            << std::optional<HttpResponse>(response)
            << QStringLiteral(
                   "--- HTTP ERROR ---\n"
                   "REQUEST > POST http://127.0.0.1:32768/api/users/u%201/patients?deviceId=d%2B1\n"
                   "Headers:\n"
                   "  Authorization: Bearer ***\n"
                   "  X-Trace: t1\n"
                   "  content-type: application/json\n"
                   "Data:\n"
                   "  {\"firstName\":\"Zoé\",\"lastName\":\"Durand\"}\n"
                   "RESPONSE > status 404\n"
                   "Headers:\n"
                   "  content-type: [application/json]\n"
                   "  set-cookie: [a=1, b=2]\n"
                   "Data:\n"
                   "  {\"error\":{\"code\":\"USER_NOT_FOUND\",\"message\":\"m\"}}\n"
                   "--- END ERROR ---\n");
    }
    {
        // The Windows line break must give two lines, each indented by two spaces, with no
        // carriage return left over. With no headers, the Headers title is left out as well.
        const auto response = answer(500, {}, QStringLiteral("line one\r\nline two"));
        QTest::newRow("no headers, no data")
            << static_cast<int>(HttpExceptionKind::BadResponse)
            << requestTo(QStringLiteral("GET"), QStringLiteral("http://127.0.0.1:32768/api/status"))
            << std::optional<HttpResponse>(response)
            << QStringLiteral("--- HTTP ERROR ---\n"
                              "REQUEST > GET http://127.0.0.1:32768/api/status\n"
                              "RESPONSE > status 500\n"
                              "Data:\n"
                              "  line one\n"
                              "  line two\n"
                              "--- END ERROR ---\n");
    }
    // No answer at all means no RESPONSE line, unlike the last row, where an answer without a
    // status gives status null.
    QTest::newRow("time-out without answer")
        << static_cast<int>(HttpExceptionKind::ReceiveTimeout)
        << requestTo(QStringLiteral("GET"), QStringLiteral("https://10.0.0.9:5001/logs"))
        << std::optional<HttpResponse>()
        << QStringLiteral("--- HTTP ERROR ---\n"
                          "REQUEST > GET https://10.0.0.9:5001/logs\n"
                          "--- END ERROR ---\n");
    {
        HttpRequestOptions request =
            requestTo(QStringLiteral("PUT"), QStringLiteral("http://127.0.0.1:32768/raw"));
        // The length is given because the data starts with a zero byte; without it the array would
        // be taken as a C string and end up empty.
        request.data = QByteArray("\x00\x01\x02", 3);
        request.headers = {
            {QStringLiteral("content-type"), QStringLiteral("application/octet-stream")}};
        // Bytes of a type that is not text are shown as type and size only, so these four become
        // <image/jpeg, 4 bytes>.
        const auto response =
            answer(403, {{QStringLiteral("Content-Type"), QStringLiteral("image/jpeg")}},
                   QByteArray("\xff\xd8\xff\xe0", 4));
        QTest::newRow("binary bodies")
            << static_cast<int>(HttpExceptionKind::BadResponse) << request
            << std::optional<HttpResponse>(response)
            << QStringLiteral("--- HTTP ERROR ---\n"
                              "REQUEST > PUT http://127.0.0.1:32768/raw\n"
                              "Headers:\n"
                              "  content-type: application/octet-stream\n"
                              "Data:\n"
                              "  <application/octet-stream, 3 bytes>\n"
                              "RESPONSE > status 403\n"
                              "Headers:\n"
                              "  content-type: [image/jpeg]\n"
                              "Data:\n"
                              "  <image/jpeg, 4 bytes>\n"
                              "--- END ERROR ---\n");
    }
    {
        // A download asks for bytes; a JSON error body is still shown as its text.
        HttpRequestOptions request = requestTo(
            QStringLiteral("GET"),
            QStringLiteral("https://10.0.0.9:5001/camera/file/download?fullPath=%2FDCIM%2Fa.jpg"));
        request.responseType = HttpResponseType::Bytes;
        // The data is a byte array, as in the row before. What differs is the JSON content type,
        // and the block then prints the text instead of a size.
        const auto response =
            answer(404, {{QStringLiteral("content-type"), QStringLiteral("application/json")}},
                   QByteArray(R"({"message":"No such file"})"));
        QTest::newRow("download with JSON error body")
            << static_cast<int>(HttpExceptionKind::BadResponse) << request
            << std::optional<HttpResponse>(response)
            << QStringLiteral(
                   "--- HTTP ERROR ---\n"
                   "REQUEST > GET "
                   "https://10.0.0.9:5001/camera/file/download?fullPath=%2FDCIM%2Fa.jpg\n"
                   "RESPONSE > status 404\n"
                   "Headers:\n"
                   "  content-type: [application/json]\n"
                   "Data:\n"
                   "  {\"message\":\"No such file\"}\n"
                   "--- END ERROR ---\n");
    }
    {
        HttpRequestOptions request =
            requestTo(QStringLiteral("POST"), QStringLiteral("http://127.0.0.1:32768/api/medias"));
        // Fields are printed with their value, files with name, type and size only: the 2048 bytes
        // of content must not get into the log.
        FormData form;
        form.fields = {{QStringLiteral("note"), QStringLiteral("n")}};
        form.files.append({QStringLiteral("file"),
                           QStringLiteral("photo.jpg"),
                           QStringLiteral("image/jpeg"),
                           QByteArray(2048, 'j'),
                           {}});
        request.formData = form;
        // Status 0 is printed as null. Empty headers and data leave no titles behind, so the
        // answer takes a single line.
        QTest::newRow("multipart request, answer without status")
            << static_cast<int>(HttpExceptionKind::Unknown) << request
            << std::optional<HttpResponse>(answer(0, {}, {}))
            << QStringLiteral("--- HTTP ERROR ---\n"
                              "REQUEST > POST http://127.0.0.1:32768/api/medias\n"
                              "Data:\n"
                              "  FormData\n"
                              "    note: n\n"
                              "    file: file \"photo.jpg\" <image/jpeg, 2048 bytes>\n"
                              "RESPONSE > status null\n"
                              "--- END ERROR ---\n");
    }
}

void TestHttpErrorLogging::block()
{
    QFETCH(int, kind);
    QFETCH(HttpRequestOptions, request);
    QFETCH(std::optional<HttpResponse>, response);
    QFETCH(QString, expected);
    // The kind travels through the data table as an int and is turned back here. Neither it nor
    // the message "failed" appears in any expected block.
    const HttpException error(static_cast<HttpExceptionKind>(kind), request, response,
                              QStringLiteral("failed"));
    QCOMPARE(buildHttpErrorBlock(error), expected);
}

// Follows one failure through the whole path: the block text, the exception and stack stored with
// it, and the exception the caller receives.
void TestHttpErrorLogging::generalLogsFailureWithItsBlock()
{
    m_server->setAnswer(
        QStringLiteral("POST"), QStringLiteral("/api/users/u1/patients"),
        FakeHttpAnswer::json(404, QVariantMap{{"error", QVariantMap{{"code", "USER_NOT_FOUND"},
                                                                    {"message", "m"}}}}));
    auto client = generalClient();
    HttpRequestOptions request;
    request.headers = {{QStringLiteral("Authorization"), QStringLiteral("Bearer very-secret")}};
    request.data = QVariantMap{{"firstName", "A"}};
    // The path is relative, so the full address expected in the block shows that the interceptor
    // sees the resolved request.
    const auto error = failureOf(client->post(QStringLiteral("/api/users/u1/patients"), request));
    QVERIFY(error);
    QCOMPARE(m_log->count(), 1);
    const RecordingLogRepository::Entry entry = m_log->entries().first();
    QCOMPARE(entry.level, RecordingLogRepository::Level::Error);
    const QString port = QString::number(m_server->port());
    // The test set only the Authorization header; the content-type line was added by the client
    // for the map body. The content-length is the size of the JSON answer:
    // {"error":{"code":"USER_NOT_FOUND","message":"m"}} has 49 characters, so changing the answer
    // changes this number. The port is filled in because it is known only at run time.
    QCOMPARE(entry.message,
             QStringLiteral("--- HTTP ERROR ---\n"
                            "REQUEST > POST http://127.0.0.1:%1/api/users/u1/patients\n"
                            "Headers:\n"
                            "  Authorization: Bearer ***\n"
                            "  content-type: application/json\n"
                            "Data:\n"
                            "  {\"firstName\":\"A\"}\n"
                            "RESPONSE > status 404\n"
                            "Headers:\n"
                            "  content-type: [application/json]\n"
                            "  content-length: [49]\n"
                            "  connection: [keep-alive]\n"
                            "Data:\n"
                            "  {\"error\":{\"code\":\"USER_NOT_FOUND\",\"message\":\"m\"}}\n"
                            "--- END ERROR ---\n")
                 .arg(port));
    // Repeats the masking check without depending on the layout of the block.
    QVERIFY(!entry.message.contains(QLatin1String("very-secret")));
    // The failure itself and its stack go with the block.
    QVERIFY(entry.error);
    // An exception_ptr can be examined only by throwing it again. An exception of another type
    // would not be caught here and would fail the test.
    try {
        std::rethrow_exception(entry.error);
    } catch (const HttpException& logged) {
        QCOMPARE(logged.kind(), HttpExceptionKind::BadResponse);
        QCOMPARE(logged.response()->statusCode, 404);
    }
    QCOMPARE(entry.stackTrace, error->stackTrace());
    QVERIFY(!entry.stackTrace.isEmpty());
    // The caller got the failure unchanged.
    QCOMPARE(error->kind(), HttpExceptionKind::BadResponse);
    QCOMPARE(error->response()->statusCode, 404);
}

// The kinds of failure differ in what they leave behind without the flag: a log entry for the bad
// response and the receive time-out, a console line for the connection time-out.
void TestHttpErrorLogging::generalSkipErrorLogLeavesNoTrace_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("bad response") << QStringLiteral("bad response");
    QTest::newRow("connection time-out") << QStringLiteral("connection time-out");
    QTest::newRow("receive time-out") << QStringLiteral("receive time-out");
}

void TestHttpErrorLogging::generalSkipErrorLogLeavesNoTrace()
{
    QFETCH(QString, failure);
    // Declared outside the branch because it has to keep listening until the request has timed
    // out.
    FullBacklogListener listener;
    std::unique_ptr<HttpClient> client;
    QString path = QStringLiteral("/api/status");
    if (failure == QLatin1String("connection time-out")) {
        QVERIFY(listener.listen());
        client = generalClient(200);
        // An absolute address, since generalClient() has the shared server as its base.
        path = listener.baseUrl() + path;
    } else if (failure == QLatin1String("receive time-out")) {
        FakeHttpAnswer silent;
        silent.neverAnswer = true;
        m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/api/status"), silent);
        // Only the receive limit is short, so the 200 ms run out while waiting for the answer and
        // not while connecting.
        client = generalClient(2000, 6000, 200);
    } else {
        m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/api/status"),
                            FakeHttpAnswer::text(503, QStringLiteral("down")));
        client = generalClient();
    }
    HttpRequestOptions request;
    // The flag has to be the boolean true; the next test shows that the text "true" does not
    // count.
    request.extra = {{QStringLiteral("skipErrorLog"), true}};
    // Installed after the set-up, so that just the messages of the request itself are collected.
    ConsoleCapture console;
    const auto error = failureOf(client->get(path, request));
    QVERIFY(error);
    QCOMPARE(m_log->count(), 0);
    // Matters most for the connection time-out, which otherwise prints a line. The lines found are
    // shown when the check fails.
    QVERIFY2(console.lines().isEmpty(), qPrintable(console.lines().join(QLatin1Char('\n'))));
}

// A connection time-out is reported on the console but makes no log entry.
void TestHttpErrorLogging::generalConnectionTimeoutOnlyPrintsConsoleLine()
{
    FullBacklogListener listener;
    QVERIFY(listener.listen());
    auto client = generalClient(200);
    HttpRequestOptions request;
    // Not the boolean true: the flag does not apply.
    request.extra = {{QStringLiteral("skipErrorLog"), QStringLiteral("true")}};
    const QString address = listener.baseUrl() + QStringLiteral("/api/users/u1/patients");
    ConsoleCapture console;
    const auto error = failureOf(client->get(address, request));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpExceptionKind::ConnectionTimeout);
    QCOMPARE(m_log->count(), 0);
    // Compares the whole list, so a second line or a shortened address fails too.
    QCOMPARE(console.lines(), QStringList{QStringLiteral("ConnectionTimeout for ") + address});
}

// Unlike a connection time-out, these two kinds are logged. Both failures go to the same log,
// first the receive one, then the send one, and the checks at the end rely on that order.
void TestHttpErrorLogging::generalLogsSendAndReceiveTimeouts()
{
    FakeHttpAnswer silent;
    silent.neverAnswer = true;
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/slow"), silent);
    auto client = generalClient(2000, 6000, 200);
    const auto receive = failureOf(client->get(QStringLiteral("/slow")));
    QVERIFY(receive);
    QCOMPARE(receive->kind(), HttpExceptionKind::ReceiveTimeout);

    // A server of its own, because it stops reading and the shared one must go on working.
    FakeHttpServer stalled;
    QVERIFY(stalled.listen());
    stalled.setStopReading(true);
    HttpClientOptions options;
    // This client has no base address, so the upload below passes an absolute one.
    options.sendTimeoutMs = 200;
    HttpClient uploader(options);
    uploader.addInterceptor(std::make_shared<HttpErrorLoggingInterceptor>(m_log));
    HttpRequestOptions upload;
    // 32 MiB, far more than the socket buffers usually take. A small body would fit into them and
    // count as sent although the server reads nothing, and no send time-out would come.
    upload.data = QByteArray(32 * 1024 * 1024, 'u');
    const auto send = failureOf(uploader.post(stalled.baseUrl() + QStringLiteral("/up"), upload));
    QVERIFY(send);
    QCOMPARE(send->kind(), HttpExceptionKind::SendTimeout);

    QCOMPARE(m_log->count(), 2);
    // With no answer, the end line follows directly after the request line.
    QVERIFY(m_log->entries().at(0).message.startsWith(
        QStringLiteral("--- HTTP ERROR ---\nREQUEST > GET %1/slow\n--- END ERROR ---")
            .arg(m_server->baseUrl())));
    // 32 × 1024 × 1024 is 33554432. The body appears as a size, so a large upload does not swell
    // the log.
    QVERIFY(m_log->entries().at(1).message.contains(
        QLatin1String("Data:\n  <application/octet-stream, 33554432 bytes>\n")));
}

// The opposite case: the interceptor must let an answer through untouched and leave neither an
// entry nor a console line.
void TestHttpErrorLogging::generalSuccessLogsNothing()
{
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/ok"),
                        FakeHttpAnswer::json(200, QVariantMap{{"ok", true}}));
    auto client = generalClient();
    ConsoleCapture console;
    const HttpResponse response = orvanta::waitFor(client->get(QStringLiteral("/ok")));
    QCOMPARE(response.data.toMap().value("ok").toBool(), true);
    QCOMPARE(m_log->count(), 0);
    QVERIFY(console.lines().isEmpty());
}

void TestHttpErrorLogging::generalLogFailureDoesNotReachCaller()
{
    class BrokenLog : public RecordingLogRepository {
    public:
        void logError(const QString&, std::exception_ptr, const QString&) override
        {
            throw std::runtime_error("cloud down");
        }
    };
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/ko"),
                        FakeHttpAnswer::text(500, QStringLiteral("x")));
    HttpClientOptions options;
    options.baseUrl = m_server->baseUrl();
    HttpClient client(options);
    client.addInterceptor(
        std::make_shared<HttpErrorLoggingInterceptor>(std::make_shared<BrokenLog>()));
    // Keeps messages printed during the request out of the test output; nothing is checked on
    // them.
    ConsoleCapture console;
    const auto error = failureOf(client.get(QStringLiteral("/ko")));
    // Had the log's runtime_error replaced the HTTP failure, failureOf() would not have caught it
    // and the test would fail before this line.
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpExceptionKind::BadResponse);
}

// The interceptor can take a function instead of a log. It must call it at the first failure, not
// when it is built, and then keep the result.
void TestHttpErrorLogging::generalLooksLogUpLazily()
{
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/ko"),
                        FakeHttpAnswer::text(500, QStringLiteral("x")));
    int lookups = 0;
    auto log = m_log;
    HttpClientOptions options;
    options.baseUrl = m_server->baseUrl();
    HttpClient client(options);
    // The counter is captured by reference, which works because it is declared before the client
    // and so outlives it. The log is captured as a shared pointer of its own.
    client.addInterceptor(std::make_shared<HttpErrorLoggingInterceptor>(
        HttpErrorLoggingInterceptor::LogProvider([&lookups, log]() {
            ++lookups;
            return std::static_pointer_cast<ILogRepository>(log);
        })));
    QCOMPARE(lookups, 0);
    QVERIFY(failureOf(client.get(QStringLiteral("/ko"))));
    QVERIFY(failureOf(client.get(QStringLiteral("/ko"))));
    // Two failures, one lookup, two entries: the second failure used the log found by the first.
    QCOMPARE(lookups, 1);
    QCOMPARE(m_log->count(), 2);
}

// Four ways for the gateway to fail to answer. The refused row has no counterpart in the download
// test.
void TestHttpErrorLogging::gatewayInfoIsNeverLogged_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("bad response") << QStringLiteral("bad response");
    QTest::newRow("receive time-out") << QStringLiteral("receive time-out");
    QTest::newRow("connection time-out") << QStringLiteral("connection time-out");
    QTest::newRow("refused") << QStringLiteral("refused");
}

// Failures of gateway/info leave no trace, whatever their kind, while the caller still receives
// them.
void TestHttpErrorLogging::gatewayInfoIsNeverLogged()
{
    QFETCH(QString, failure);
    FullBacklogListener listener;
    // The slash lets the relative path gateway/info resolve to /gateway/info, the path the server
    // has its answer for.
    QString base = m_server->baseUrl() + QLatin1Char('/');
    int connectMs = 5000;
    if (failure == QLatin1String("connection time-out")) {
        QVERIFY(listener.listen());
        base = listener.baseUrl() + QLatin1Char('/');
        connectMs = 200;
    } else if (failure == QLatin1String("refused")) {
        // Gives a port that was free a moment ago. The server is destroyed at the end of this
        // branch, so the request made later meets a closed port.
        FakeHttpServer probe;
        QVERIFY(probe.listen());
        base = probe.baseUrl() + QLatin1Char('/');
    } else if (failure == QLatin1String("receive time-out")) {
        FakeHttpAnswer silent;
        silent.neverAnswer = true;
        m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/gateway/info"), silent);
    } else {
        m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/gateway/info"),
                            FakeHttpAnswer::json(500, QVariantMap{{"message", "m"}}));
    }
    // The receive limit is 200 ms in all rows, but only the silent answer is meant to run into it.
    auto client = gatewayClient(base, connectMs, 200);
    ConsoleCapture console;
    const auto error = failureOf(client->get(QStringLiteral("gateway/info")));
    QVERIFY(error);
    QCOMPARE(m_log->count(), 0);
    // Holds for the connection time-out as well, where the general interceptor would print a line.
    QVERIFY(console.lines().isEmpty());
}

void TestHttpErrorLogging::gatewayDownloadFailuresAreLogged_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("kind");
    QTest::newRow("bad response") << QStringLiteral("bad response")
                                  << static_cast<int>(HttpExceptionKind::BadResponse);
    QTest::newRow("receive time-out") << QStringLiteral("receive time-out")
                                      << static_cast<int>(HttpExceptionKind::ReceiveTimeout);
    QTest::newRow("connection time-out") << QStringLiteral("connection time-out")
                                         << static_cast<int>(HttpExceptionKind::ConnectionTimeout);
}

// The counterpart of the gateway/info test: for a camera file the same interceptor must write
// exactly one entry, even for a connection time-out.
void TestHttpErrorLogging::gatewayDownloadFailuresAreLogged()
{
    QFETCH(QString, failure);
    QFETCH(int, kind);
    FullBacklogListener listener;
    QString base = m_server->baseUrl() + QLatin1Char('/');
    int connectMs = 5000;
    if (failure == QLatin1String("connection time-out")) {
        QVERIFY(listener.listen());
        base = listener.baseUrl() + QLatin1Char('/');
        connectMs = 200;
    } else if (failure == QLatin1String("receive time-out")) {
        // Status 200 and the first part of the body arrive, then the server pauses for 2000 ms,
        // ten times the 200 ms receive limit. So the limit also covers a pause inside the body,
        // and the failure is logged although the status was good.
        FakeHttpAnswer stalls = FakeHttpAnswer::bytes(200, QByteArray(4096, 'j'), "image/jpeg");
        stalls.delayMidBodyMs = 2000;
        m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/camera/file/download"), stalls);
    } else {
        m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/camera/file/download"),
                            FakeHttpAnswer::json(404, QVariantMap{{"message", "gone"}}));
    }
    auto client = gatewayClient(base, connectMs, 200);
    HttpRequestOptions request;
    // Asks for bytes as a real download does; in the 404 row the JSON error must still be readable
    // in the block.
    request.responseType = HttpResponseType::Bytes;
    // Has slashes and a space, so the encoding in the logged address gets checked: / becomes %2F
    // and the space %20.
    request.queryParameters = {{QStringLiteral("fullPath"), QStringLiteral("/DCIM/IMG 1.jpg")}};
    ConsoleCapture console;
    const auto error = failureOf(client->get(QStringLiteral("camera/file/download"), request));
    QVERIFY(error);
    QCOMPARE(static_cast<int>(error->kind()), kind);
    QCOMPARE(m_log->count(), 1);
    const auto entry = m_log->entries().first();
    QCOMPARE(entry.level, RecordingLogRepository::Level::Error);
    // arg() replaces only the lowest-numbered marker, here %1, so the %2F and %20 of the encoded
    // path stay as they are. Only the start is compared, because what follows differs from row to
    // row.
    QVERIFY2(entry.message.startsWith(
                 QStringLiteral("--- HTTP ERROR ---\nREQUEST > GET "
                                "%1camera/file/download?fullPath=%2FDCIM%2FIMG%201.jpg\n")
                     .arg(base)),
             qPrintable(entry.message));
    QVERIFY(entry.message.endsWith(QLatin1String("--- END ERROR ---\n")));
    QCOMPARE(entry.stackTrace, error->stackTrace());
    // Only this row has a definite error answer whose status and body can be compared.
    if (failure == QLatin1String("bad response")) {
        QVERIFY(entry.message.contains(QLatin1String("RESPONSE > status 404\n")));
        QVERIFY(entry.message.contains(QLatin1String("Data:\n  {\"message\":\"gone\"}\n")));
    }
    QVERIFY(console.lines().isEmpty());
}

// The same flag that silences the general interceptor has no effect here, so the failure is still
// logged.
void TestHttpErrorLogging::gatewayIgnoresSkipErrorLog()
{
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/logs"),
                        FakeHttpAnswer::text(500, QStringLiteral("x")));
    auto client = gatewayClient(m_server->baseUrl() + QLatin1Char('/'));
    HttpRequestOptions request;
    request.extra = {{QStringLiteral("skipErrorLog"), true}};
    QVERIFY(failureOf(client->get(QStringLiteral("logs"), request)));
    QCOMPARE(m_log->count(), 1);
}

// No GUI is needed, but the sockets and time-outs need the event loop that the core application
// object provides.
QTEST_GUILESS_MAIN(TestHttpErrorLogging)
#include "tst_http_error_logging.moc"
