/*
 * Drives HttpClient over real sockets on the local machine and checks both what the caller gets
 * back and what arrived on the wire. Most tests script an answer for a method and path on one
 * shared fake server, build a client from short time-outs, wait for the task, then inspect the
 * response, the failure or the recorded request. The shared server's records are cleared before a
 * test function or data row runs, so the first record belongs to the current one. Tests that need
 * a stalled, refusing or endless peer start their own listener instead. The time-out tests keep
 * the other limits well apart, so the reported kind shows which limit ended the request.
 */
#include "platform/async/wait_for.h"
#include "platform/http/http_client.h"
#include "testing/http/fake_http_server.h"
#include "testing/http/full_backlog_listener.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Blocks until the task ends, with the event loop running. An HttpException is not caught here and
// leaves through the caller, so a test that expects a failure uses failureOf instead.
HttpResponse run(QCoro::Task<HttpResponse> task)
{
    return orvanta::waitFor(std::move(task));
}

// The failure of a request that must fail.
std::optional<HttpException> failureOf(QCoro::Task<HttpResponse> task)
{
    // Only HttpException is turned into a value. Another exception type passes through, which is
    // how a foreign exception reaching the caller would show up.
    try {
        orvanta::waitFor(std::move(task));
    } catch (const HttpException& error) {
        // Returned by value, so the caller can examine the failure after the handler has ended.
        return error;
    }
    // The request succeeded. Callers check the optional with QVERIFY before they dereference it.
    return std::nullopt;
}

// Records what the client hands its interceptors.
class RecordingInterceptor : public HttpInterceptor {
public:
    // The journal is borrowed, not owned, and must outlive the interceptor. Several recorders can
    // share one list, which is what makes the order between them visible.
    explicit RecordingInterceptor(QString name, QStringList* journal)
        : m_name(std::move(name))
        , m_journal(journal)
    {}
    void onRequest(HttpRequestOptions& request) override
    {
        m_journal->append(m_name + QStringLiteral(" request"));
        // Appended rather than replaced, so two recorders leave two entries with the same name and
        // the server can show that both changes were sent.
        request.headers.append({QStringLiteral("X-Seen-By"), m_name});
    }
    void onResponse(const HttpResponse& response) override
    {
        m_journal->append(m_name + QStringLiteral(" response ") +
                          QString::number(response.statusCode));
    }
    void onError(const HttpException& error) override
    {
        // Uses the readable kind, so a 500 answer seen by "first" is journalled as "first error
        // bad response".
        m_journal->append(m_name + QStringLiteral(" error ") +
                          HttpException::kindName(error.kind()));
        // The whole exception is kept, so a test can still look at its kind and response once the
        // request is over.
        errors.append(error);
    }
    QList<HttpException> errors;

private:
    QString m_name;
    QStringList* m_journal;
};

// Answers every request with a chunked body that never ends, as fast as the client reads it.
class EndlessAnswerServer : public QTcpServer {
public:
    // Sends the response head once per connection, then keeps the socket's write buffer topped up
    // whenever bytes leave it. The client's reading speed therefore sets the pace.
    EndlessAnswerServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this]() {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // drained until it returns null.
            while (QTcpSocket* socket = nextPendingConnection()) {
                // The socket is the context object, so the connection goes away with it and the
                // captured pointer is not used after its deletion.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() {
                    // A request may arrive in several pieces, each raising readyRead. The flag
                    // lives on the socket, so the head is written once per connection and later
                    // pieces are read and dropped.
                    if (socket->property("answering").toBool()) {
                        socket->readAll();
                        return;
                    }
                    socket->setProperty("answering", true);
                    socket->readAll();
                    // Chunked encoding announces no total length, so the client cannot refuse the
                    // answer up front and has to count the bytes as they come in.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                  "Transfer-Encoding: chunked\r\n\r\n");
                    feed(socket);
                });
                connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket]() {
                    // Refills only below 256 KiB, so about 320 KiB at most is queued after one
                    // more 64 KiB piece. If the client stops reading, bytesWritten stops too and
                    // sentBytes no longer grows.
                    if (socket->bytesToWrite() < 256 * 1024) {
                        feed(socket);
                    }
                });
                // The server is the context here because the flag belongs to it; a test reads it
                // after the socket has closed.
                connect(socket, &QTcpSocket::disconnected, this, [this]() { closed = true; });
            }
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    // Counts body bytes handed to the socket, without chunk framing. It can run ahead of what the
    // client has read, since some may still sit in buffers.
    qint64 sentBytes = 0;
    bool closed = false;

private:
    void feed(QTcpSocket* socket)
    {
        // A chunk starts with its size in hexadecimal: 64 * 1024 = 65536 is written as "10000".
        // The zero-sized chunk that would end the body is never sent.
        const QByteArray piece(64 * 1024, 'e');
        socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        sentBytes += piece.size();
    }
};

} // namespace

// Qt Test runs the private slots in order: initTestCase once, then init before each test function
// or data row. A slot ending in _data fills the table that the test of the same name reads with
// QFETCH, so the two names and the column names must match.
class TestHttpClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void successStatuses_data();
    void successStatuses();
    void decodesByContentType_data();
    void decodesByContentType();
    void sendsBodiesWithTheirTypes_data();
    void sendsBodiesWithTheirTypes();
    void buildsAddressAndEncodesQuery();
    void absoluteAddressIgnoresBase();
    void sendsHeadersAndKeepsExtraLocal();
    void badResponseCarriesTheAnswer_data();
    void badResponseCarriesTheAnswer();
    void redirectIsNotFollowed();
    void acceptedStatusesCanBeWidened();
    void interceptorsRunInOrder();
    void failingInterceptorDoesNotReachCaller();
    void multipartWithFilePart();
    void multipartFileNameEscapedOrRefused();
    void connectionRefused();
    void closedWithoutAnswer();
    void connectionTimeout();
    void sendTimeout();
    void receiveTimeoutBeforeHeaders_data();
    void receiveTimeoutBeforeHeaders();
    void receiveTimeoutMidBody();
    void perRequestReceiveTimeout();
    void steadySlowAnswerIsNoTimeout();
    void lateAnswerIsNoConnectTimeout_data();
    void lateAnswerIsNoConnectTimeout();
    void drippingAnswerEndsAtTheDeadline_data();
    void drippingAnswerEndsAtTheDeadline();
    void answerOverItsLimitFails_data();
    void answerOverItsLimitFails();
    void endlessAnswerIsNotReadPastTheLimit();
    void aStalledEventLoopIsNoTimeout();
    void requestWaitingForAConnectionIsNoConnectTimeout();
    void cancelledWithReason();
    void cancelledBeforeStart();
    void requestOutlivesItsClient();
    void textFormNamesKind();

private:
    // Created once in initTestCase and owned through the QObject parent. Its port stays the same
    // for the whole run, but its recorded requests do not outlast a test.
    FakeHttpServer* m_server = nullptr;
    // Base settings with 2000 ms for each phase, ample for a local peer. A time-out test lowers
    // the limit it is about and raises or keeps the others, so that another limit cannot fire
    // first.
    HttpClientOptions optionsFor(const QString& baseUrl) const
    {
        HttpClientOptions options;
        options.baseUrl = baseUrl;
        options.connectTimeoutMs = 2000;
        options.sendTimeoutMs = 2000;
        options.receiveTimeoutMs = 2000;
        return options;
    }
};

void TestHttpClient::initTestCase()
{
    m_server = new FakeHttpServer(this);
    // A failed check in initTestCase makes Qt Test skip the remaining tests, so they can rely on a
    // listening server.
    QVERIFY(m_server->listen());
}

void TestHttpClient::init()
{
    // Tests read requests().first() and compare requestCount() with 1, which only works if nothing
    // is left over from the previous test or row.
    m_server->clearRequests();
    m_server->setHandler({});
    m_server->setStopReading(false);
}

void TestHttpClient::successStatuses_data()
{
    QTest::addColumn<int>("status");
    // The rows reach 299, the last status of the success range, and include 204, the one that
    // comes without a body.
    QTest::newRow("200") << 200;
    QTest::newRow("201") << 201;
    QTest::newRow("204") << 204;
    QTest::newRow("299") << 299;
}

void TestHttpClient::successStatuses()
{
    QFETCH(int, status);
    // HTTP allows no body with a 204, so that row gets an empty answer and takes the other branch
    // of the checks below.
    m_server->setAnswer(QStringLiteral("POST"), QStringLiteral("/things"),
                        status == 204 ? FakeHttpAnswer::empty(204)
                                      : FakeHttpAnswer::json(status, QVariantMap{{"id", 7}}));
    HttpClient client(optionsFor(m_server->baseUrl()));
    HttpRequestOptions request;
    request.data = QVariantMap{{"name", "x"}};
    const HttpResponse response = run(client.post(QStringLiteral("/things"), request));
    QCOMPARE(response.statusCode, status);
    if (status == 204) {
        QVERIFY(response.rawBody.isEmpty());
    } else {
        // The id was sent as an int but is compared as qint64, the type Qt's JSON conversion gives
        // to whole numbers.
        QCOMPARE(response.data.toMap().value("id"), QVariant(qint64(7)));
    }
}

void TestHttpClient::decodesByContentType_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("responseType");
    QTest::addColumn<QVariant>("expected");

    // The enum travels through the table as an int, which needs no metatype registration, and is
    // cast back in the test.
    const int autoType = static_cast<int>(HttpResponseType::Auto);
    // The charset parameter must not keep the type from being recognised as JSON. A JSON null is
    // expected as a variant holding nullptr, not as an invalid variant or a missing key.
    QTest::newRow("json object") << QByteArray("application/json; charset=utf-8")
                                 << QByteArray(R"({"a":1,"b":[true,2.5,"t"],"c":null})") << autoType
                                 << QVariant(QVariantMap{
                                        {"a", qint64(1)},
                                        {"b", QVariantList{true, 2.5, QStringLiteral("t")}},
                                        {"c", QVariant::fromValue(nullptr)}});
    // Types with a "+json" suffix count as JSON too, and the top level may be a list.
    QTest::newRow("json list") << QByteArray("application/problem+json") << QByteArray("[1,2]")
                               << autoType << QVariant(QVariantList{qint64(1), qint64(2)});
    // A bare string is a complete JSON document, so the quotes have to disappear: the five wire
    // characters "ok" in quotes, minus two, give ok.
    QTest::newRow("json scalar") << QByteArray("application/json") << QByteArray("\"ok\"")
                                 << autoType << QVariant(QStringLiteral("ok"));
    QTest::newRow("text utf-8") << QByteArray("text/plain; charset=utf-8") << QByteArray("Délai")
                                << autoType << QVariant(QStringLiteral("Délai"));
    // The single byte E9 is é in Latin-1 but is not valid UTF-8 in this place, so the row fails if
    // the declared charset is ignored.
    QTest::newRow("text latin-1") << QByteArray("text/plain; charset=ISO-8859-1")
                                  << QByteArray("D\xe9lai") << autoType
                                  << QVariant(QStringLiteral("Délai"));
    // These bytes are not valid UTF-8, so the data must stay a QByteArray with nothing converted.
    QTest::newRow("octets") << QByteArray("image/jpeg") << QByteArray("\xff\xd8\xff", 3) << autoType
                            << QVariant(QByteArray("\xff\xd8\xff", 3));
    // In this row and the next, the type asked for wins over the JSON content type, so the two
    // braces come back unparsed.
    QTest::newRow("bytes asked for json")
        << QByteArray("application/json") << QByteArray("{}")
        << static_cast<int>(HttpResponseType::Bytes) << QVariant(QByteArray("{}"));
    QTest::newRow("text asked for json")
        << QByteArray("application/json") << QByteArray("{}")
        << static_cast<int>(HttpResponseType::Text) << QVariant(QStringLiteral("{}"));
    // The reverse case: the answer is labelled as plain text, yet it is parsed because the caller
    // asked for JSON.
    QTest::newRow("json asked for text/plain")
        << QByteArray("text/plain") << QByteArray("{\"k\":\"v\"}")
        << static_cast<int>(HttpResponseType::Json)
        << QVariant(QVariantMap{{"k", QStringLiteral("v")}});
}

void TestHttpClient::decodesByContentType()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, responseType);
    QFETCH(QVariant, expected);
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/body"),
                        FakeHttpAnswer::bytes(200, body, QString::fromLatin1(contentType)));
    HttpClient client(optionsFor(m_server->baseUrl()));
    HttpRequestOptions request;
    request.responseType = static_cast<HttpResponseType>(responseType);
    const HttpResponse response = run(client.get(QStringLiteral("/body"), request));
    // The raw body must equal what was sent in each row, whichever way data was decoded.
    QCOMPARE(response.rawBody, body);
    QCOMPARE(response.data, expected);
}

void TestHttpClient::sendsBodiesWithTheirTypes_data()
{
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("contentType");

    // JSON is expected in compact form, without spaces or line breaks, and with é as UTF-8 bytes
    // rather than an escape. The comparison is byte for byte.
    QTest::newRow("map") << QVariant(QVariantMap{{"firstName", "Zoé"}})
                         << QByteArray("{\"firstName\":\"Zoé\"}")
                         << QStringLiteral("application/json");
    QTest::newRow("list") << QVariant(QVariantList{1, "a"}) << QByteArray("[1,\"a\"]")
                          << QStringLiteral("application/json");
    QTest::newRow("json value") << QVariant::fromValue(QJsonValue(QJsonObject{{"k", true}}))
                                << QByteArray("{\"k\":true}") << QStringLiteral("application/json");
    // A string is sent as it is, without JSON quotes, and the content type names the charset used
    // for é.
    QTest::newRow("text") << QVariant(QStringLiteral("plain é")) << QByteArray("plain é")
                          << QStringLiteral("text/plain; charset=utf-8");
    // The length is given because the first byte is zero: without it the literal would be taken as
    // an empty string.
    QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01", 2)) << QByteArray("\x00\x01", 2)
                           << QStringLiteral("application/octet-stream");
}

void TestHttpClient::sendsBodiesWithTheirTypes()
{
    QFETCH(QVariant, data);
    QFETCH(QByteArray, wire);
    QFETCH(QString, contentType);
    m_server->setAnswer(QStringLiteral("PUT"), QStringLiteral("/echo"), FakeHttpAnswer::empty(204));
    HttpClient client(optionsFor(m_server->baseUrl()));
    HttpRequestOptions request;
    request.data = data;
    // The result is ignored on purpose, since a failure would throw out of run. What matters is
    // the server's record.
    run(client.put(QStringLiteral("/echo"), request));
    // Makes first() below valid and shows that the PUT was sent exactly once.
    QCOMPARE(m_server->requestCount(), 1);
    const FakeHttpRequestRecord received = m_server->requests().first();
    QCOMPARE(received.method, QStringLiteral("PUT"));
    QCOMPARE(received.body, wire);
    QCOMPARE(received.header(QStringLiteral("Content-Type")), contentType);
}

void TestHttpClient::buildsAddressAndEncodesQuery()
{
    // The fake server matches on the decoded path, hence a space here where the client is given
    // "%20".
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/api/users/u 1/files"),
                        FakeHttpAnswer::empty(204));
    // The base ends in a slash and the path starts with one. They must join with a single slash:
    // "/api/" and "/users" give "/api/users".
    HttpClient client(optionsFor(m_server->baseUrl() + QStringLiteral("/api/")));
    HttpRequestOptions request;
    // The value is full of characters with a meaning in a query: a raw "+" may be read as a space,
    // "&" would start a new parameter and "=" could split name from value.
    request.queryParameters = {{QStringLiteral("fullPath"), QStringLiteral("/DCIM/a+b c&d=é.jpg")},
                               {QStringLiteral("deviceId"), QStringLiteral("x")}};
    // The path is already encoded. Encoding it again would turn "%20" into "%2520", and the server
    // would no longer find the answer.
    const HttpResponse response = run(client.get(QStringLiteral("/users/u%201/files"), request));
    QCOMPARE(response.statusCode, 204);
    const FakeHttpRequestRecord received = m_server->requests().first();
    QCOMPARE(received.path, QStringLiteral("/api/users/u 1/files"));
    QCOMPARE(received.queryValue(QStringLiteral("fullPath")),
             QStringLiteral("/DCIM/a+b c&d=é.jpg"));
    QCOMPARE(received.queryValue(QStringLiteral("deviceId")), QStringLiteral("x"));
    // Looks at the undecoded query, because a lenient decoder could hide a wrong encoding: + must
    // be %2B, space %20, & %26, = %3D and é %C3%A9.
    QVERIFY2(received.rawQuery.contains("a%2Bb%20c%26d%3D%C3%A9.jpg"), received.rawQuery);
    // The response carries the request with its final address, in which the parameters keep the
    // order they were given in and the slashes inside the value are %2F.
    QCOMPARE(
        response.request.uri.toString(QUrl::FullyEncoded),
        m_server->baseUrl() +
            QStringLiteral(
                "/api/users/u%201/files?fullPath=%2FDCIM%2Fa%2Bb%20c%26d%3D%C3%A9.jpg&deviceId=x"));
}

void TestHttpClient::absoluteAddressIgnoresBase()
{
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/abs"), FakeHttpAnswer::empty(204));
    // A base that would ruin the request if it were used: the call would go to port 1 or gain
    // "/never" in its path, and the shared server would record nothing under "/abs".
    HttpClient client(optionsFor(QStringLiteral("http://127.0.0.1:1/never")));
    const HttpResponse response = run(client.get(m_server->baseUrl() + QStringLiteral("/abs")));
    QCOMPARE(response.statusCode, 204);
    QCOMPARE(m_server->requests().first().path, QStringLiteral("/abs"));
}

void TestHttpClient::sendsHeadersAndKeepsExtraLocal()
{
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/h"), FakeHttpAnswer::empty(204));
    HttpClientOptions options = optionsFor(m_server->baseUrl());
    options.headers = {{QStringLiteral("X-Base"), QStringLiteral("b")},
                       {QStringLiteral("X-Over"), QStringLiteral("base")}};
    HttpClient client(options);
    HttpRequestOptions request;
    // Differs from the client's "X-Over" only in case. Header names ignore case, so the request's
    // value must replace the client's instead of being sent beside it.
    request.headers = {{QStringLiteral("x-over"), QStringLiteral("mine")},
                       {QStringLiteral("Authorization"), QStringLiteral("Bearer t")}};
    request.extra = {{QStringLiteral("skipErrorLog"), true},
                     {QStringLiteral("marker"), QStringLiteral("secret-extra-value")}};
    const HttpResponse response = run(client.get(QStringLiteral("/h"), request));
    const FakeHttpRequestRecord received = m_server->requests().first();
    QCOMPARE(received.header(QStringLiteral("X-Base")), QStringLiteral("b"));
    QCOMPARE(received.header(QStringLiteral("X-Over")), QStringLiteral("mine"));
    QCOMPARE(received.header(QStringLiteral("Authorization")), QStringLiteral("Bearer t"));
    // Extra values stay with the request and never travel.
    QVERIFY(!received.rawTarget.contains("skipErrorLog"));
    QVERIFY(!received.rawTarget.contains("secret-extra-value"));
    // Names and values are both searched, so an extra entry turned into a header would be noticed
    // whether its key or its content leaked.
    for (const auto& [name, value] : received.headers) {
        QVERIFY2(!name.contains(QLatin1String("skipErrorLog"), Qt::CaseInsensitive),
                 qPrintable(name));
        QVERIFY2(!value.contains(QLatin1String("secret-extra-value")), qPrintable(value));
    }
    // The body is the last place where the extra values could have travelled.
    QVERIFY(received.body.isEmpty());
    // The values still come back with the request inside the response, so code handling the answer
    // can read them.
    QCOMPARE(response.request.extra.value(QStringLiteral("marker")).toString(),
             QStringLiteral("secret-extra-value"));
}

void TestHttpClient::badResponseCarriesTheAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QVariant>("data");
    QTest::newRow("404 json")
        << 404 << QByteArray(R"({"error":{"code":"PATIENT_NOT_FOUND","message":"m"}})")
        << QVariant(QVariantMap{
               {"error", QVariantMap{{"code", "PATIENT_NOT_FOUND"}, {"message", "m"}}}});
    QTest::newRow("500 json") << 500 << QByteArray(R"({"message":"boom"})")
                              << QVariant(QVariantMap{{"message", "boom"}});
    // The answer claims to be JSON but does not parse. The data falls back to the text, and the
    // failure is still reported as a bad response rather than as a decoding problem.
    QTest::newRow("500 broken json")
        << 500 << QByteArray("{not json") << QVariant(QStringLiteral("{not json"));
}

void TestHttpClient::badResponseCarriesTheAnswer()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QVariant, data);
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/bad"),
                        FakeHttpAnswer::bytes(status, body, QStringLiteral("application/json")));
    HttpClient client(optionsFor(m_server->baseUrl()));
    const auto error = failureOf(client.get(QStringLiteral("/bad")));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpExceptionKind::BadResponse);
    // Checked before the lines below dereference it; failures without an answer, such as a refused
    // connection, have no response.
    QVERIFY(error->response());
    QCOMPARE(error->response()->statusCode, status);
    QCOMPARE(error->response()->rawBody, body);
    QCOMPARE(error->response()->data, data);
    QCOMPARE(error->response()->header(QStringLiteral("content-type")),
             QStringLiteral("application/json"));
    // The failure also carries the request, so a handler can tell which call it belongs to.
    QCOMPARE(error->request().method, QStringLiteral("GET"));
    QCOMPARE(error->request().uri.path(), QStringLiteral("/bad"));
    QVERIFY(!error->stackTrace().isEmpty());
}

void TestHttpClient::redirectIsNotFollowed()
{
    FakeHttpAnswer redirect = FakeHttpAnswer::empty(302);
    redirect.headers.append({QStringLiteral("Location"), m_server->baseUrl() + "/target"});
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/moved"), redirect);
    // The target would answer with success. If the client followed the redirect, the call would
    // not fail and the server would count two requests.
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/target"),
                        FakeHttpAnswer::empty(204));
    HttpClient client(optionsFor(m_server->baseUrl()));
    const auto error = failureOf(client.get(QStringLiteral("/moved")));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpExceptionKind::BadResponse);
    // The caller receives the 302 itself as a failure, since it lies outside the success range.
    QCOMPARE(error->response()->statusCode, 302);
    QCOMPARE(m_server->requestCount(), 1);
}

void TestHttpClient::acceptedStatusesCanBeWidened()
{
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/any"),
                        FakeHttpAnswer::text(503, QStringLiteral("busy")));
    HttpClientOptions options = optionsFor(m_server->baseUrl());
    // Accepts whatever status comes, so the 503 is returned as a normal response instead of being
    // thrown as a bad response.
    options.validateStatus = [](int) {
        return true;
    };
    HttpClient client(options);
    const HttpResponse response = run(client.get(QStringLiteral("/any")));
    QCOMPARE(response.statusCode, 503);
    QCOMPARE(response.data.toString(), QStringLiteral("busy"));
}

void TestHttpClient::interceptorsRunInOrder()
{
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/ok"), FakeHttpAnswer::empty(204));
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/ko"),
                        FakeHttpAnswer::text(500, QStringLiteral("x")));
    // Declared before the client and the recorders, so it is destroyed after them. The recorders
    // hold a plain pointer to it.
    QStringList journal;
    HttpClient client(optionsFor(m_server->baseUrl()));
    auto first = std::make_shared<RecordingInterceptor>(QStringLiteral("first"), &journal);
    auto second = std::make_shared<RecordingInterceptor>(QStringLiteral("second"), &journal);
    client.addInterceptor(first);
    client.addInterceptor(second);
    run(client.get(QStringLiteral("/ok")));
    const auto error = failureOf(client.get(QStringLiteral("/ko")));
    QVERIFY(error);
    // The successful call gives the first four entries, the failing call the last four. Responses
    // and errors visit the interceptors in the order they were added, the same as requests and not
    // reversed. A failed call triggers onError but not onResponse.
    QCOMPARE(journal, (QStringList{"first request", "second request", "first response 204",
                                   "second response 204", "first request", "second request",
                                   "first error bad response", "second error bad response"}));
    // What a request interceptor changed is sent.
    QCOMPARE(m_server->requests().first().header(QStringLiteral("X-Seen-By")),
             QStringLiteral("first, second"));
    // Every error handler and the caller see the same failure.
    QCOMPARE(second->errors.first().kind(), error->kind());
    QCOMPARE(second->errors.first().response()->statusCode, 500);
}

void TestHttpClient::failingInterceptorDoesNotReachCaller()
{
    // Overrides only onError, so the request passes through it untouched and the throw happens
    // while the failure is being reported.
    class Throwing : public HttpInterceptor {
    public:
        void onError(const HttpException&) override { throw std::runtime_error("log broke"); }
    };
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/ko"),
                        FakeHttpAnswer::text(500, QStringLiteral("x")));
    QStringList journal;
    HttpClient client(optionsFor(m_server->baseUrl()));
    // Added ahead of the recorder, so the recorder is reached only if the exception is contained
    // and the remaining interceptors still run.
    client.addInterceptor(std::make_shared<Throwing>());
    auto after = std::make_shared<RecordingInterceptor>(QStringLiteral("after"), &journal);
    client.addInterceptor(after);
    const auto error = failureOf(client.get(QStringLiteral("/ko")));
    QVERIFY(error);
    // The caller sees the original HTTP failure. A runtime_error that got out would not be caught
    // by failureOf and would end the test.
    QCOMPARE(error->kind(), HttpExceptionKind::BadResponse);
    QCOMPARE(after->errors.size(), 1);
}

void TestHttpClient::multipartWithFilePart()
{
    m_server->setAnswer(QStringLiteral("POST"), QStringLiteral("/upload"),
                        FakeHttpAnswer::json(201, QVariantMap{{"id", "m1"}}));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("from-disk.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 70000 bytes is more than 64 KiB (65536), so one read of that size would not cover the file.
    const QByteArray diskBytes(70000, '\x7f');
    file.write(diskBytes);
    // Closing flushes the buffered bytes, so the file is complete before the client opens it by
    // path.
    file.close();

    QByteArray jpeg("\xff\xd8\xff\xe0", 4);
    // Zero bytes catch code that treats the content as a C string. The line that looks like a
    // delimiter checks that only the real boundary separates parts.
    jpeg += QByteArray(1000, '\0') + "\r\n--not-a-boundary\r\n";
    FormData form;
    form.fields = {{QStringLiteral("patientId"), QStringLiteral("p 1")}};
    form.files.append({QStringLiteral("file"),
                       QStringLiteral("photo.jpg"),
                       QStringLiteral("image/jpeg"),
                       jpeg,
                       {}});
    // This part names a file on disk instead of holding its bytes, and sets no content type. The
    // checks below expect the file's content and the default application/octet-stream.
    MultipartFile fromDisk;
    fromDisk.field = QStringLiteral("extra");
    fromDisk.fileName = QStringLiteral("from-disk.bin");
    fromDisk.filePath = path;
    form.files.append(fromDisk);
    HttpClient client(optionsFor(m_server->baseUrl()));
    HttpRequestOptions request;
    request.formData = form;
    const HttpResponse response = run(client.post(QStringLiteral("/upload"), request));
    QCOMPARE(response.statusCode, 201);

    const FakeHttpRequestRecord received = m_server->requests().first();
    QVERIFY(received.header(QStringLiteral("Content-Type"))
                .startsWith(QLatin1String("multipart/form-data; boundary=")));
    // One plain field plus two files.
    QCOMPARE(received.parts.size(), 3);
    const FakeMultipartPart* field = received.part(QStringLiteral("patientId"));
    QVERIFY(field);
    // A form field must not carry a file name, as servers use its presence to tell a file from a
    // plain value.
    QVERIFY(!field->hasFileName);
    QCOMPARE(field->content, QByteArray("p 1"));
    const FakeMultipartPart* photo = received.part(QStringLiteral("file"));
    QVERIFY(photo);
    QCOMPARE(photo->fileName, QStringLiteral("photo.jpg"));
    QCOMPARE(photo->contentType, QStringLiteral("image/jpeg"));
    QCOMPARE(photo->content, jpeg);
    const FakeMultipartPart* disk = received.part(QStringLiteral("extra"));
    QVERIFY(disk);
    QCOMPARE(disk->contentType, QStringLiteral("application/octet-stream"));
    QCOMPARE(disk->content, diskBytes);
}

void TestHttpClient::multipartFileNameEscapedOrRefused()
{
    m_server->setAnswer(QStringLiteral("POST"), QStringLiteral("/upload"),
                        FakeHttpAnswer::empty(204));
    HttpClient client(optionsFor(m_server->baseUrl()));
    {
        FormData form;
        form.files.append({QStringLiteral("file"),
                           QStringLiteral("a \"quoted\" \\ name.jpg"),
                           QStringLiteral("image/jpeg"),
                           QByteArray("x"),
                           {}});
        HttpRequestOptions request;
        request.formData = form;
        run(client.post(QStringLiteral("/upload"), request));
        const FakeHttpRequestRecord received = m_server->requests().last();
        // Inside the quoted file name, a quote is sent as backslash quote and a backslash as two
        // backslashes. Unescaped, the first quote would end the name early.
        QVERIFY(received.body.contains("filename=\"a \\\"quoted\\\" \\\\ name.jpg\""));
        QCOMPARE(received.parts.size(), 1);
        // Once the server has undone the escaping, the name is the original again.
        QCOMPARE(received.parts.first().fileName, QStringLiteral("a \"quoted\" \\ name.jpg"));
    }
    {
        FormData form;
        // The line break in this name would end the part's header line and turn the rest into a
        // header of its own, so the whole request has to be refused.
        form.files.append({QStringLiteral("file"),
                           QStringLiteral("evil.jpg\"\r\nContent-Type: text/html"),
                           QStringLiteral("image/jpeg"),
                           QByteArray("x"),
                           {}});
        HttpRequestOptions request;
        request.formData = form;
        // The block above already sent a request, so the count is compared with its value at this
        // point rather than with zero.
        const int before = m_server->requestCount();
        const auto error = failureOf(client.post(QStringLiteral("/upload"), request));
        QVERIFY(error);
        // The form is rejected before anything is sent, so the failure fits no network kind, and
        // the unchanged count confirms that nothing arrived.
        QCOMPARE(error->kind(), HttpExceptionKind::Unknown);
        QCOMPARE(m_server->requestCount(), before);
    }
}

void TestHttpClient::connectionRefused()
{
    // A port that was just free and has no listener.
    quint16 port = 0;
    {
        // The probe lives only in this block. Its port is read while it listens, and its
        // destruction then frees the port.
        FakeHttpServer probe;
        QVERIFY(probe.listen());
        port = probe.port();
    }
    HttpClient client(optionsFor(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    const auto error = failureOf(client.get(QStringLiteral("/x")));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpExceptionKind::ConnectionError);
    // No HTTP answer was ever received, so there is no response to carry, but the reason must
    // still be described.
    QVERIFY(!error->response());
    QVERIFY(!error->error().isEmpty());
}

void TestHttpClient::closedWithoutAnswer()
{
    FakeHttpAnswer answer;
    answer.closeWithoutAnswer = true;
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/close"), answer);
    HttpClient client(optionsFor(m_server->baseUrl()));
    const auto error = failureOf(client.get(QStringLiteral("/close")));
    QVERIFY(error);
    // Here the connection was made and then dropped. That is the same kind as a refused
    // connection, so callers handle both alike.
    QCOMPARE(error->kind(), HttpExceptionKind::ConnectionError);
}

void TestHttpClient::connectionTimeout()
{
    FullBacklogListener listener;
    QVERIFY(listener.listen());
    // Confirms the precondition first: if a connection to this listener could be completed, the
    // test would measure the wait for an answer and not the connect phase.
    QVERIFY(listener.connectStalls());
    HttpClientOptions options = optionsFor(listener.baseUrl());
    // 300 ms against 5000 ms for receiving, so a wait charged to the wrong phase would give
    // another kind or take far longer.
    options.connectTimeoutMs = 300;
    options.receiveTimeoutMs = 5000;
    HttpClient client(options);
    const auto error = failureOf(client.get(QStringLiteral("/never")));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpExceptionKind::ConnectionTimeout);
    QVERIFY(error->isTimeout());
    QVERIFY(!error->response());
}

void TestHttpClient::sendTimeout()
{
    // A separate server, because one that stops reading would hold up the tests that share the
    // usual one.
    FakeHttpServer stalled;
    QVERIFY(stalled.listen());
    stalled.setStopReading(true);
    HttpClientOptions options = optionsFor(stalled.baseUrl());
    options.sendTimeoutMs = 300;
    options.receiveTimeoutMs = 5000;
    HttpClient client(options);
    HttpRequestOptions request;
    // 64 MiB is meant to exceed what the socket buffers on both sides take in. With a small body
    // the send would finish although nobody reads, and the wait would count as receiving.
    request.data = QByteArray(64 * 1024 * 1024, 'u');
    const auto error = failureOf(client.post(QStringLiteral("/upload"), request));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpExceptionKind::SendTimeout);
}

void TestHttpClient::receiveTimeoutBeforeHeaders_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("data");
    QTest::newRow("GET") << QStringLiteral("GET") << QVariant();
    QTest::newRow("POST small body") << QStringLiteral("POST") << QVariant(QVariantMap{{"a", 1}});
    // 2 << 20 is 2097152 bytes, so the upload takes noticeably more than a single write before the
    // wait for the answer begins.
    QTest::newRow("POST 2 MB") << QStringLiteral("POST") << QVariant(QByteArray(2 << 20, 'p'));
}

void TestHttpClient::receiveTimeoutBeforeHeaders()
{
    QFETCH(QString, method);
    QFETCH(QVariant, data);
    FakeHttpAnswer answer;
    answer.neverAnswer = true;
    m_server->setAnswer(method, QStringLiteral("/silent"), answer);
    HttpClientOptions options = optionsFor(m_server->baseUrl());
    // The send limit of 250 ms is deliberately shorter than this one. If it went on counting after
    // the body was sent, it would fire first and the kind would be a send time-out.
    options.receiveTimeoutMs = 300;
    options.sendTimeoutMs = 250;
    HttpClient client(options);
    HttpRequestOptions request;
    request.method = method;
    request.path = QStringLiteral("/silent");
    request.data = data;
    const auto error = failureOf(client.request(request));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpExceptionKind::ReceiveTimeout);
    // A request that timed out is not sent again. For a POST a silent second attempt could carry
    // out the action twice.
    QCOMPARE(m_server->requestCount(), 1);
}

void TestHttpClient::receiveTimeoutMidBody()
{
    FakeHttpAnswer answer = FakeHttpAnswer::bytes(200, QByteArray(10000, 'b'));
    // The status line and part of the body arrive at once, then a 3000 ms pause far exceeds the
    // 300 ms limit. Having received a 200 does not turn a truncated body into a success.
    answer.delayMidBodyMs = 3000;
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/stall"), answer);
    HttpClientOptions options = optionsFor(m_server->baseUrl());
    options.receiveTimeoutMs = 300;
    HttpClient client(options);
    const auto error = failureOf(client.get(QStringLiteral("/stall")));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpExceptionKind::ReceiveTimeout);
}

void TestHttpClient::perRequestReceiveTimeout()
{
    FakeHttpAnswer answer = FakeHttpAnswer::empty(204);
    // The 500 ms delay lies between the limits used below. With 200 ms on the client and 3000 ms
    // on the request the call succeeds, and with 3000 ms and 100 ms it fails, so the request's
    // value wins in both directions.
    answer.delayBeforeHeadersMs = 500;
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/slow"), answer);
    HttpClientOptions options = optionsFor(m_server->baseUrl());
    options.receiveTimeoutMs = 200;
    HttpClient client(options);
    HttpRequestOptions longer;
    longer.receiveTimeoutMs = 3000;
    QCOMPARE(run(client.get(QStringLiteral("/slow"), longer)).statusCode, 204);
    HttpRequestOptions shorter;
    shorter.receiveTimeoutMs = 100;
    // The options were changed after the first client was built from them, so a second client is
    // made to use the new value.
    options.receiveTimeoutMs = 3000;
    HttpClient patient(options);
    const auto error = failureOf(patient.get(QStringLiteral("/slow"), shorter));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpExceptionKind::ReceiveTimeout);
}

void TestHttpClient::steadySlowAnswerIsNoTimeout()
{
    // Each pause stays under the receive time-out while the whole answer takes longer.
    FakeHttpAnswer answer = FakeHttpAnswer::bytes(200, QByteArray(6000, 's'));
    // Six pieces of 1000 bytes with 120 ms between them: five gaps make about 600 ms, more than
    // the 400 ms limit, while no single gap comes near it. The limit restarts with each arrival.
    answer.bodyChunks = 6;
    answer.chunkIntervalMs = 120;
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/steady"), answer);
    HttpClientOptions options = optionsFor(m_server->baseUrl());
    options.receiveTimeoutMs = 400;
    HttpClient client(options);
    const HttpResponse response = run(client.get(QStringLiteral("/steady")));
    QCOMPARE(response.rawBody.size(), 6000);
}

void TestHttpClient::lateAnswerIsNoConnectTimeout_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<bool>("multipart");
    QTest::newRow("GET") << QStringLiteral("GET") << QVariant() << false;
    QTest::newRow("HEAD") << QStringLiteral("HEAD") << QVariant() << false;
    QTest::newRow("DELETE without body") << QStringLiteral("DELETE") << QVariant() << false;
    // An invalid QVariant means that no data was given. The next two rows hold a valid variant
    // with an empty value, a different input that must behave the same here.
    QTest::newRow("POST without body") << QStringLiteral("POST") << QVariant() << false;
    QTest::newRow("POST empty bytes") << QStringLiteral("POST") << QVariant(QByteArray()) << false;
    QTest::newRow("POST empty text") << QStringLiteral("POST") << QVariant(QString()) << false;
    QTest::newRow("PUT JSON") << QStringLiteral("PUT") << QVariant(QVariantMap{{"a", 1}}) << false;
    QTest::newRow("PATCH text") << QStringLiteral("PATCH") << QVariant(QStringLiteral("t"))
                                << false;
    // The form is built in the test from this flag, so the data column stays unset.
    QTest::newRow("POST multipart") << QStringLiteral("POST") << QVariant() << true;
}

void TestHttpClient::lateAnswerIsNoConnectTimeout()
{
    // The connection is up at once; only the answer comes after the connect time-out.
    QFETCH(QString, method);
    QFETCH(QVariant, data);
    QFETCH(bool, multipart);
    FakeHttpAnswer answer = FakeHttpAnswer::empty(204);
    // 1200 ms is well past the 300 ms connect limit and well under the 5000 ms receive limit, so
    // only a connect timer still running after the connection is up could end the request.
    answer.delayBeforeHeadersMs = 1200;
    m_server->setAnswer(method, QStringLiteral("/late"), answer);
    HttpClientOptions options = optionsFor(m_server->baseUrl());
    options.connectTimeoutMs = 300;
    options.receiveTimeoutMs = 5000;
    HttpClient client(options);
    HttpRequestOptions request;
    request.method = method;
    request.path = QStringLiteral("/late");
    request.data = data;
    if (multipart) {
        // No plain fields and one file held in memory; the last member, the path, stays empty.
        request.formData = FormData{{},
                                    {MultipartFile{QStringLiteral("file"),
                                                   QStringLiteral("a.jpg"),
                                                   QStringLiteral("image/jpeg"),
                                                   "jpeg",
                                                   {}}}};
    }
    const HttpResponse response = run(client.request(request));
    QCOMPARE(response.statusCode, 204);
    // A single request shows that the success did not come from a second attempt.
    QCOMPARE(m_server->requestCount(), 1);
    const FakeHttpRequestRecord received = m_server->requests().first();
    QCOMPARE(received.method, method);
    // Servers may wait for a body or reject the request if these methods give no length, so the
    // header is required even when the length is 0. GET, HEAD and DELETE without a body are left
    // out of this check.
    if (method == QLatin1String("POST") || method == QLatin1String("PUT") ||
        method == QLatin1String("PATCH")) {
        // A body-carrying method always says how long its body is, empty or not.
        QVERIFY(!received.header(QStringLiteral("Content-Length")).isEmpty());
    }
}

void TestHttpClient::drippingAnswerEndsAtTheDeadline_data()
{
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<bool>("perRequest");
    // With 0 the deadline is not set explicitly and follows from the other limits: 300 ms to
    // connect plus 600 ms to receive gives 900 ms. The 2000 ms send limit is not part of the sum
    // for this GET.
    QTest::newRow("sum of the time-outs") << 0 << false;
    QTest::newRow("client's deadline") << 900 << false;
    QTest::newRow("request's deadline") << 900 << true;
}

void TestHttpClient::drippingAnswerEndsAtTheDeadline()
{
    // One byte every 150 ms keeps every pause under the receive time-out, for 30 s in all.
    QFETCH(int, deadlineMs);
    QFETCH(bool, perRequest);
    FakeHttpAnswer answer = FakeHttpAnswer::bytes(200, QByteArray(200, 'd'));
    answer.bodyChunks = 200;
    answer.chunkIntervalMs = 150;
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/drip"), answer);
    HttpClientOptions options = optionsFor(m_server->baseUrl());
    options.connectTimeoutMs = 300;
    options.receiveTimeoutMs = 600;
    HttpRequestOptions request;
    // The same value is set in one place or the other, so each row shows that its own setting
    // takes effect.
    if (perRequest) {
        request.deadlineMs = deadlineMs;
    } else {
        options.deadlineMs = deadlineMs;
    }
    HttpClient client(options);
    const auto error = failureOf(client.get(QStringLiteral("/drip"), request));
    QVERIFY(error);
    // Running into the deadline has the same kind as a silent peer, so the message below is what
    // tells the two apart.
    QCOMPARE(error->kind(), HttpExceptionKind::ReceiveTimeout);
    // Both cases come to 900: given directly in two rows, derived in the row with 0.
    const QString expectedMs = QString::number(deadlineMs > 0 ? deadlineMs : 900);
    QVERIFY2(error->message().contains(QStringLiteral("did not complete within ") + expectedMs),
             qPrintable(error->message()));
}

void TestHttpClient::answerOverItsLimitFails_data()
{
    QTest::addColumn<int>("bodyBytes");
    QTest::addColumn<qint64>("clientLimit");
    QTest::addColumn<qint64>("requestLimit"); // -1: the client's
    QTest::addColumn<bool>("accepted");
    // The limit is inclusive: 4096 bytes pass a limit of 4096, and the next row fails with one
    // byte more.
    QTest::newRow("at the client's limit") << 4096 << qint64(4096) << qint64(-1) << true;
    QTest::newRow("over the client's limit") << 4097 << qint64(4096) << qint64(-1) << false;
    // The request's limit replaces the client's and may be larger as well as smaller: 8192 bytes
    // pass although the client allows 4096.
    QTest::newRow("request's own larger limit") << 8192 << qint64(4096) << qint64(8192) << true;
    QTest::newRow("request's own smaller limit") << 2048 << qint64(0) << qint64(1024) << false;
    // The size is judged before the status. A 500 that is too large is reported as such, with kind
    // Unknown, and not as a bad response.
    QTest::newRow("an error answer too") << 4097 << qint64(4096) << qint64(-1) << false;
}

void TestHttpClient::answerOverItsLimitFails()
{
    QFETCH(int, bodyBytes);
    QFETCH(qint64, clientLimit);
    QFETCH(qint64, requestLimit);
    QFETCH(bool, accepted);
    // The status comes from the row's name, so a renamed row without the word "error" would
    // quietly be tested with 200.
    const int status = QString::fromLatin1(QTest::currentDataTag()).contains("error") ? 500 : 200;
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/big"),
                        FakeHttpAnswer::bytes(status, QByteArray(bodyBytes, 'b')));
    HttpClientOptions options = optionsFor(m_server->baseUrl());
    options.maxResponseBytes = clientLimit;
    HttpClient client(options);
    HttpRequestOptions request;
    // Left unset for -1, so that the client's limit applies.
    if (requestLimit >= 0) {
        request.maxResponseBytes = requestLimit;
    }
    if (accepted) {
        QCOMPARE(run(client.get(QStringLiteral("/big"), request)).rawBody.size(), bodyBytes);
        return;
    }
    const auto error = failureOf(client.get(QStringLiteral("/big"), request));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpExceptionKind::Unknown);
    QVERIFY2(error->message().contains(QLatin1String("is larger than")),
             qPrintable(error->message()));
    // message() holds the technical text and error() a separate sentence in French, so the two are
    // checked apart.
    QVERIFY(error->error().startsWith(QStringLiteral("La réponse du serveur dépasse")));
}

void TestHttpClient::endlessAnswerIsNotReadPastTheLimit()
{
    EndlessAnswerServer endless;
    // No port is given, so the system picks a free one, which baseUrl then reads back. It must
    // therefore be called after listen.
    QVERIFY(endless.listen(QHostAddress::LocalHost));
    HttpClientOptions options = optionsFor(endless.baseUrl());
    options.maxResponseBytes = 1024 * 1024;
    // Only the size ends it, however slowly a loaded machine streams the first megabyte.
    options.receiveTimeoutMs = 30000;
    options.deadlineMs = 120000;
    HttpClient client(options);
    const auto error = failureOf(client.get(QStringLiteral("/forever")));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpExceptionKind::Unknown);
    // The client hung up soon after the limit, instead of reading on.
    QTRY_VERIFY(endless.closed);
    // A loose bound on purpose. The count includes data still in socket buffers, so it ends
    // somewhat above the 1 MiB limit, but a client that kept reading would run far past 64 MiB.
    QVERIFY2(endless.sentBytes < 64 * 1024 * 1024, qPrintable(QString::number(endless.sentBytes)));
}

void TestHttpClient::aStalledEventLoopIsNoTimeout()
{
    // This thread is busy for a second (a slow start-up) while the server prepares its answer,
    // which it sends within the receive time-out: the peer is not to blame for that second.
    FakeHttpAnswer answer = FakeHttpAnswer::json(200, QVariantMap{{"ok", true}});
    // The thread is blocked from about 100 ms to 1100 ms, so the 300 ms limit runs out on the
    // clock while nothing can be read. When the loop resumes, the overdue timer must not beat the
    // answer.
    answer.delayBeforeHeadersMs = 200;
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/busy-client"), answer);
    HttpClientOptions options = optionsFor(m_server->baseUrl());
    options.receiveTimeoutMs = 300;
    HttpClient client(options);
    bool stalled = false;
    QTimer::singleShot(100, this, [&stalled]() {
        stalled = true;
        QThread::msleep(1000);
    });
    const HttpResponse response = run(client.get(QStringLiteral("/busy-client")));
    // Proves that the stall fell within the request. Had the answer come before the timer, the
    // test would have shown nothing.
    QVERIFY(stalled);
    QCOMPARE(response.statusCode, 200);
}

void TestHttpClient::requestWaitingForAConnectionIsNoConnectTimeout()
{
    // Six requests hold every connection to the peer; the seventh waits longer than its
    // connect time-out for one to free up, and still succeeds.
    FakeHttpAnswer slow = FakeHttpAnswer::empty(204);
    // A connection frees up after about 700 ms, more than twice the 300 ms connect limit, so time
    // spent in the queue must not be charged to connecting.
    slow.delayBeforeHeadersMs = 700;
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/busy"), slow);
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/quick"),
                        FakeHttpAnswer::json(200, QVariantMap{{"ok", true}}));
    HttpClientOptions options = optionsFor(m_server->baseUrl());
    options.connectTimeoutMs = 300;
    HttpClient client(options);
    // A QCoro task starts running when it is created, so the six requests are under way before one
    // of them is waited for. The vector keeps the tasks so their results can be collected later.
    std::vector<QCoro::Task<HttpResponse>> busy;
    for (int i = 0; i < 6; ++i) {
        busy.push_back(client.get(QStringLiteral("/busy")));
    }
    const HttpResponse quick = run(client.get(QStringLiteral("/quick")));
    QCOMPARE(quick.statusCode, 200);
    // Waits for the six as well, so none is left in flight when the client goes away, and checks
    // that the queued request did not disturb them.
    for (auto& task : busy) {
        QCOMPARE(run(std::move(task)).statusCode, 204);
    }
}

void TestHttpClient::cancelledWithReason()
{
    FakeHttpAnswer answer;
    // Without an answer the request could only end through the 2000 ms receive limit, so a
    // cancellation after 100 ms is clearly told apart from a time-out.
    answer.neverAnswer = true;
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/wait"), answer);
    HttpClient client(optionsFor(m_server->baseUrl()));
    auto token = std::make_shared<CancelToken>();
    HttpRequestOptions request;
    request.cancelToken = token;
    // The lambda holds its own reference to the token, so the token still exists when the timer
    // fires.
    QTimer::singleShot(100, token.get(),
                       [token]() { token->cancel(QStringLiteral("page closed")); });
    const auto error = failureOf(client.get(QStringLiteral("/wait"), request));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpExceptionKind::Cancelled);
    // The reason given to cancel() comes back unchanged as the error and also appears in the text
    // of what().
    QCOMPARE(error->error(), QStringLiteral("page closed"));
    QVERIFY(QString::fromStdString(error->what()).contains(QLatin1String("page closed")));
}

void TestHttpClient::cancelledBeforeStart()
{
    HttpClient client(optionsFor(m_server->baseUrl()));
    auto token = std::make_shared<CancelToken>();
    // Cancelled before the request sees the token, so the client has to look at its state and not
    // only wait for a signal that has already been sent.
    token->cancel(QStringLiteral("too late"));
    HttpRequestOptions request;
    request.cancelToken = token;
    const int before = m_server->requestCount();
    const auto error = failureOf(client.get(QStringLiteral("/wait"), request));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpExceptionKind::Cancelled);
    QCOMPARE(error->error(), QStringLiteral("too late"));
    // The request was stopped before it reached the server; a client that sent it first and
    // cancelled afterwards would raise the count.
    QCOMPARE(m_server->requestCount(), before);
}

void TestHttpClient::requestOutlivesItsClient()
{
    FakeHttpAnswer answer = FakeHttpAnswer::json(200, QVariantMap{{"ok", true}});
    answer.delayBeforeHeadersMs = 100;
    m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/late"), answer);
    auto client = std::make_unique<HttpClient>(optionsFor(m_server->baseUrl()));
    QCoro::Task<HttpResponse> task = client->get(QStringLiteral("/late"));
    // The client is destroyed while its request is in flight, about 100 ms before the answer. The
    // running task must therefore keep what it needs alive and not reach back into the client.
    client.reset();
    const HttpResponse response = run(std::move(task));
    QCOMPARE(response.data.toMap().value("ok").toBool(), true);
}

void TestHttpClient::textFormNamesKind()
{
    HttpRequestOptions request;
    request.uri = QUrl(QStringLiteral("http://127.0.0.1/x"));
    // Built by hand, without a server, since only the text is of interest; nullopt stands for a
    // failure without a response.
    const HttpException error(HttpExceptionKind::ReceiveTimeout, request, std::nullopt,
                              QStringLiteral("slow"));
    // The text is put together from the kind's name in brackets and the message, so logs can be
    // searched by either.
    QCOMPARE(QString::fromStdString(error.what()),
             QStringLiteral("HttpException [receive timeout]: slow"));
    QCOMPARE(HttpException::kindName(HttpExceptionKind::ConnectionTimeout),
             QStringLiteral("connection timeout"));
    QCOMPARE(HttpException::kindName(HttpExceptionKind::BadCertificate),
             QStringLiteral("bad certificate"));
}

// Generates a main with a QCoreApplication, which supplies the event loop for sockets and timers
// without needing a display. The include below brings in the moc output that a Q_OBJECT class
// defined in a .cpp file requires.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
