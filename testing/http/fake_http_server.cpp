/*
 * Serves scripted HTTP/1.1 answers over plain TCP sockets and records what was asked. A new
 * descriptor becomes a socket with a Connection state in acceptDescriptor(); readFrom() gathers
 * bytes and cuts whole requests out of them, serveNext() picks an answer through answerFor(), and
 * sendAnswer() writes it, at once or in timed pieces. finishAnswer() then closes the connection or
 * goes back to serveNext(), so requests on one connection are answered one at a time and in order.
 * The map m_connections says which sockets are live: a state can be freed while a timer is
 * pending, so delayed steps look the socket up again before they use it.
 */
#include "testing/http/fake_http_server.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>

namespace orvanta::testing {

namespace {

// The method is put in upper case and the path is kept as it is, so "get" and "GET" on "/a" share
// the entry "GET /a", while "/A" is another one.
QString key(const QString& method, const QString& path)
{
    return method.toUpper() + QLatin1Char(' ') + path;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        break;
    }
    // A status without a case still needs some phrase in the status line: 405 goes out as "405
    // Status" unless the answer sets its own reason.
    return "Status";
}

// Names match without regard to case and the first match wins. A missing header and an empty one
// both give an empty string.
QString headerOf(const FakeHttpHeaders& headers, const QString& name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

// The value of a parameter (name="value" or name=value) in a header such as Content-Disposition.
std::optional<QString> headerParameter(const QString& header, const QString& name)
{
    // Walks the header once, one parameter per turn. In name="a;b"; filename=x.jpg the quoted
    // semicolon stays in the value, so asking for filename gives x.jpg.
    qsizetype i = 0;
    const qsizetype size = header.size();
    while (i < size) {
        // Skip to the start of the next parameter.
        while (i < size && (header.at(i) == QLatin1Char(';') || header.at(i).isSpace())) {
            ++i;
        }
        const qsizetype nameStart = i;
        while (i < size && header.at(i) != QLatin1Char('=') && header.at(i) != QLatin1Char(';')) {
            ++i;
        }
        const QString paramName = header.mid(nameStart, i - nameStart).trimmed();
        // A word without "=" is no parameter; the next turn skips its semicolon, or the loop ends
        // with the text.
        if (i >= size || header.at(i) == QLatin1Char(';')) {
            continue;
        }
        ++i; // '='
        QString value;
        if (i < size && header.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < size && header.at(i) != QLatin1Char('"')) {
                // A backslash makes the next character literal, so an escaped quote becomes part
                // of the value and does not end it.
                if (header.at(i) == QLatin1Char('\\') && i + 1 < size) {
                    ++i;
                }
                value += header.at(i);
                ++i;
            }
            // When the closing quote is missing this steps past the end, which the loop conditions
            // allow for; the value is then what was gathered.
            ++i; // closing quote
        } else {
            const qsizetype valueStart = i;
            while (i < size && header.at(i) != QLatin1Char(';')) {
                ++i;
            }
            value = header.mid(valueStart, i - valueStart).trimmed();
        }
        if (paramName.compare(name, Qt::CaseInsensitive) == 0) {
            // An empty quoted value comes back as an empty string, not as nullopt, so a caller can
            // tell it from a parameter that is absent.
            return value;
        }
    }
    return std::nullopt;
}

// Keeps the order and any repeated names. Lines are cut at their first colon, so "Host:
// localhost:5001" keeps its port in the value; a line without a name before the colon is dropped.
FakeHttpHeaders parseHeaderLines(const QByteArray& block)
{
    FakeHttpHeaders headers;
    for (const QByteArray& line : block.split('\n')) {
        const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
        const qsizetype colon = trimmed.indexOf(':');
        if (colon <= 0) {
            continue;
        }
        headers.append({QString::fromUtf8(trimmed.left(colon)).trimmed(),
                        QString::fromUtf8(trimmed.mid(colon + 1)).trimmed()});
    }
    return headers;
}

} // namespace

QString FakeHttpRequestRecord::header(const QString& name) const
{
    return headerOf(headers, name);
}

// Matches the decoded name exactly, case included, and gives the first of repeated names. A
// parameter without a value looks the same as a missing one.
QString FakeHttpRequestRecord::queryValue(const QString& name) const
{
    for (const auto& [key, value] : query) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

// The pointer leads into this record's own list, so it is good only while the record lives and its
// parts are unchanged; nullptr means no such part.
const FakeMultipartPart* FakeHttpRequestRecord::part(const QString& name) const
{
    for (const FakeMultipartPart& candidate : parts) {
        if (candidate.name == name) {
            return &candidate;
        }
    }
    return nullptr;
}

FakeHttpAnswer FakeHttpAnswer::json(int status, const QVariant& value)
{
    FakeHttpAnswer answer;
    answer.status = status;
    answer.headers.append({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
    // QJsonDocument holds an object or an array at its top, so the value should be a map or a
    // list; a bare number or string would give an empty body.
    answer.body = QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
    return answer;
}

FakeHttpAnswer FakeHttpAnswer::text(int status, const QString& text, const QString& contentType)
{
    FakeHttpAnswer answer;
    answer.status = status;
    answer.headers.append({QStringLiteral("Content-Type"), contentType});
    answer.body = text.toUtf8();
    return answer;
}

FakeHttpAnswer FakeHttpAnswer::bytes(int status, const QByteArray& bytes,
                                     const QString& contentType)
{
    FakeHttpAnswer answer;
    answer.status = status;
    answer.headers.append({QStringLiteral("Content-Type"), contentType});
    answer.body = bytes;
    return answer;
}

FakeHttpAnswer FakeHttpAnswer::empty(int status)
{
    FakeHttpAnswer answer;
    answer.status = status;
    return answer;
}

// Takes over incomingConnection() so that QTcpServer makes no socket itself. The owner gets the
// raw descriptor and can set socket options before Qt starts to read.
class FakeHttpServer::Listener : public QTcpServer {
public:
    explicit Listener(FakeHttpServer* owner)
        : QTcpServer(owner)
        , m_owner(owner)
    {}

protected:
    void incomingConnection(qintptr descriptor) override { m_owner->acceptDescriptor(descriptor); }

private:
    FakeHttpServer* m_owner;
};

// State of one open socket, owned by m_connections. The lists pending and pendingKeepAlive run in
// parallel and must be filled and emptied together. While answering is true, further requests wait
// in them.
struct FakeHttpServer::Connection {
    QByteArray buffer;
    QList<FakeHttpRequestRecord> pending;
    QList<bool> pendingKeepAlive;
    bool answering = false;
    // Copied from m_stopReading when the connection is accepted, so a later setStopReading()
    // changes new connections only.
    bool stopped = false;
};

FakeHttpServer::FakeHttpServer(QObject* parent)
    : QObject(parent)
    , m_listener(new Listener(this))
{
    m_defaultAnswer.status = 404;
}

FakeHttpServer::~FakeHttpServer()
{
    // Must run while the members still exist: the states have no QObject parent to free them, and
    // the disconnect handlers use m_connections.
    close();
}

// Port 0 lets the system choose a free port, which port() then reports.
bool FakeHttpServer::listen(quint16 port, const QHostAddress& address)
{
    return m_listener->listen(address, port);
}

void FakeHttpServer::close()
{
    m_listener->close();
    // Works on a copy of the keys because the loop empties the map.
    const auto sockets = m_connections.keys();
    for (QTcpSocket* socket : sockets) {
        // The state is taken out before abort(), which can emit disconnected at once; that handler
        // then finds nothing left and deletes a null pointer, which does no harm.
        delete m_connections.take(socket);
        socket->abort();
        socket->deleteLater();
    }
}

quint16 FakeHttpServer::port() const
{
    return m_listener->serverPort();
}

QHostAddress FakeHttpServer::address() const
{
    return m_listener->serverAddress();
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("http://%1:%2").arg(address().toString()).arg(port());
}

void FakeHttpServer::setAnswer(const QString& method, const QString& path, FakeHttpAnswer answer)
{
    m_answers.insert(key(method, path), std::move(answer));
}

// Queued answers are used once each, in the order added, and go before the one from setAnswer().
// With a queued 503 and a set 200, the first request gets 503 and the next ones 200.
void FakeHttpServer::enqueueAnswer(const QString& method, const QString& path,
                                   FakeHttpAnswer answer)
{
    m_queued[key(method, path)].append(std::move(answer));
}

void FakeHttpServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

void FakeHttpServer::setDefaultAnswer(FakeHttpAnswer answer)
{
    m_defaultAnswer = std::move(answer);
}

void FakeHttpServer::setStopReading(bool stopReading)
{
    m_stopReading = stopReading;
}

// Gives nullptr when Qt cannot take the descriptor; acceptDescriptor() then drops the connection
// without counting it.
QTcpSocket* FakeHttpServer::createSocket(qintptr descriptor)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return nullptr;
    }
    return socket;
}

void FakeHttpServer::acceptDescriptor(qintptr descriptor)
{
    auto* connection = new Connection;
    connection->stopped = m_stopReading;
    if (connection->stopped) {
        // A tiny receive window before the socket is handed to Qt, which then reads nothing.
        const int bufferBytes = 4096;
        ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_RCVBUF, &bufferBytes,
                     sizeof(bufferBytes));
    }
    QTcpSocket* socket = createSocket(descriptor);
    if (!socket) {
        delete connection;
        return;
    }
    ++m_connectionCount;
    m_connections.insert(socket, connection);
    if (connection->stopped) {
        // Limits Qt's buffer to one byte, so the small receive window fills and the client's
        // sending stalls. No signals are connected for such a socket, so its state stays until
        // close().
        socket->setReadBufferSize(1);
        return;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { readFrom(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
        delete m_connections.take(socket);
        socket->deleteLater();
    });
    // Bytes that came in before readyRead was connected would not be announced again, so they are
    // read here.
    if (socket->bytesAvailable() > 0) {
        readFrom(socket);
    }
}

// Called whenever bytes arrive, with any part of a request. Until a request is whole it returns
// and leaves the buffer as it is, and the next call parses it again from the start. The loop
// handles several requests that arrive together.
void FakeHttpServer::readFrom(QTcpSocket* socket)
{
    Connection* connection = m_connections.value(socket);
    if (!connection || connection->stopped) {
        return;
    }
    connection->buffer += socket->readAll();
    for (;;) {
        const qsizetype headerEnd = connection->buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        const QByteArray head = connection->buffer.left(headerEnd);
        const qsizetype lineEnd = head.indexOf("\r\n");
        const QByteArray requestLine = lineEnd < 0 ? head : head.left(lineEnd);
        const FakeHttpHeaders headers =
            parseHeaderLines(lineEnd < 0 ? QByteArray() : head.mid(lineEnd + 2));
        const QString lengthText = headerOf(headers, QStringLiteral("Content-Length"));
        // A request without a Content-Length, such as a plain GET, is taken to have no body.
        const qsizetype bodyLength = lengthText.isEmpty() ? 0 : lengthText.toLongLong();
        QByteArray body;
        // The body starts after the four bytes of the blank line that ends the headers.
        qsizetype consumed = headerEnd + 4;
        // Chunked encoding goes before any Content-Length. For "5\r\nhello\r\n0\r\n\r\n" the first
        // chunk moves the position from 0 to 1 + 2 + 5 + 2 = 10, and the zero chunk ends it at 15
        // with the body "hello".
        if (headerOf(headers, QStringLiteral("Transfer-Encoding"))
                .contains(QLatin1String("chunked"), Qt::CaseInsensitive)) {
            qsizetype at = consumed;
            bool complete = false;
            for (;;) {
                const qsizetype sizeEnd = connection->buffer.indexOf("\r\n", at);
                if (sizeEnd < 0) {
                    break;
                }
                bool ok = false;
                // Chunk sizes are hexadecimal, so "1A" means 26 bytes; whatever follows a
                // semicolon on the line is an extension and is ignored.
                const qsizetype chunkSize = connection->buffer.mid(at, sizeEnd - at)
                                                .split(';')
                                                .first()
                                                .trimmed()
                                                .toLongLong(&ok, 16);
                if (!ok) {
                    break;
                }
                if (chunkSize == 0) {
                    const qsizetype trailerEnd = connection->buffer.indexOf("\r\n", sizeEnd + 2);
                    if (trailerEnd < 0) {
                        break;
                    }
                    at = trailerEnd + 2;
                    complete = true;
                    break;
                }
                // Waits for the line end after the chunk as well as its data, because the next
                // size line is looked for right behind it.
                if (connection->buffer.size() < sizeEnd + 2 + chunkSize + 2) {
                    break;
                }
                body += connection->buffer.mid(sizeEnd + 2, chunkSize);
                at = sizeEnd + 2 + chunkSize + 2;
            }
            if (!complete) {
                // The body gathered so far is dropped, which loses nothing: the buffer still holds
                // its bytes.
                return;
            }
            consumed = at;
        } else {
            if (connection->buffer.size() < consumed + bodyLength) {
                return;
            }
            body = connection->buffer.mid(consumed, bodyLength);
            consumed += bodyLength;
        }
        // Takes away this request only; what is left is the start of the next one.
        connection->buffer.remove(0, consumed);

        FakeHttpRequestRecord record;
        // value() gives an empty array for a missing word, so a malformed request line yields
        // empty fields and no out-of-range access.
        const QList<QByteArray> words = requestLine.split(' ');
        record.method = QString::fromLatin1(words.value(0));
        record.rawTarget = words.value(1);
        // The target is split before it is decoded, so an encoded question mark stays in the path:
        // "/a%3Fb?c=1" gives the path "/a?b" and the query "c=1".
        const qsizetype questionMark = record.rawTarget.indexOf('?');
        const QByteArray rawPath =
            questionMark < 0 ? record.rawTarget : record.rawTarget.left(questionMark);
        record.rawQuery = questionMark < 0 ? QByteArray() : record.rawTarget.mid(questionMark + 1);
        record.path = QUrl::fromPercentEncoding(rawPath);
        if (!record.rawQuery.isEmpty()) {
            // Pairs are split before decoding for the same reason: "x=a%26b" is one parameter with
            // the value "a&b". A plus sign stays a plus, since percent decoding does not turn it
            // into a space.
            for (const QByteArray& pair : record.rawQuery.split('&')) {
                const qsizetype equals = pair.indexOf('=');
                const QByteArray name = equals < 0 ? pair : pair.left(equals);
                const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
                record.query.append(
                    {QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value)});
            }
        }
        record.headers = headers;
        record.body = body;
        const QString contentType = record.header(QStringLiteral("Content-Type"));
        if (contentType.startsWith(QLatin1String("multipart/form-data"), Qt::CaseInsensitive)) {
            record.parts = parseMultipart(body, contentType);
        }
        // A connection stays open unless the client asks to close it.
        const bool keepAlive = record.header(QStringLiteral("Connection"))
                                   .compare(QLatin1String("close"), Qt::CaseInsensitive) != 0;
        // Recorded before the signal and the answer, so a slot or a handler already finds this
        // request in the list.
        m_requests.append(record);
        connection->pending.append(record);
        connection->pendingKeepAlive.append(keepAlive);
        Q_EMIT requestReceived(record);
        serveNext(socket);
        // Answering may have closed the connection (an answer that drops it, a listener that
        // closes the server), which frees its state.
        if (m_connections.value(socket) != connection) {
            return;
        }
    }
}

void FakeHttpServer::serveNext(QTcpSocket* socket)
{
    Connection* connection = m_connections.value(socket);
    // Reached both after a new request and after a finished answer. If an answer is still under
    // way the request stays queued, and finishAnswer() comes back for it.
    if (!connection || connection->answering || connection->pending.isEmpty()) {
        return;
    }
    const FakeHttpRequestRecord request = connection->pending.takeFirst();
    const bool keepAlive = connection->pendingKeepAlive.takeFirst();
    // Set before the answer is looked up, so a request that arrives while a handler runs is queued
    // and not answered out of turn.
    connection->answering = true;
    FakeHttpAnswer answer = answerFor(request);
    if (answer.closeWithoutAnswer) {
        // The flag answering stays set, so nothing queued behind is served; the disconnected
        // handler frees the state.
        socket->disconnectFromHost();
        return;
    }
    if (answer.neverAnswer) {
        // The connection stays open with answering set, so later requests on it are recorded but
        // wait too.
        return;
    }
    if (answer.delayBeforeHeadersMs > 0) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(answer.delayBeforeHeadersMs, this, [this, guard, answer, keepAlive]() {
            // Two checks are needed: the pointer turns null once the socket is deleted, while
            // close() frees the state first and leaves the socket alive until its deferred
            // deletion.
            if (guard && m_connections.contains(guard.data())) {
                sendAnswer(guard, answer, keepAlive);
            }
        });
        return;
    }
    sendAnswer(socket, std::move(answer), keepAlive);
}

// Asks the handler first, then the queue, then the set answer, then the default. A handler that
// returns no value lets the request fall through to the others.
FakeHttpAnswer FakeHttpServer::answerFor(const FakeHttpRequestRecord& request)
{
    if (m_handler) {
        if (auto answer = m_handler(request)) {
            return *answer;
        }
    }
    const QString answerKey = key(request.method, request.path);
    auto queued = m_queued.find(answerKey);
    if (queued != m_queued.end() && !queued->isEmpty()) {
        return queued->takeFirst();
    }
    auto scripted = m_answers.constFind(answerKey);
    if (scripted != m_answers.constEnd()) {
        return *scripted;
    }
    return m_defaultAnswer;
}

void FakeHttpServer::sendAnswer(QTcpSocket* socket, FakeHttpAnswer answer, bool keepAlive)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                      (answer.reason.isEmpty() ? reasonPhrase(answer.status) : answer.reason) +
                      "\r\n";
    // An answer with its own Content-Length keeps it, even when it differs from the body. This is
    // how a test announces more bytes than it sends.
    bool hasLength = false;
    for (const auto& [name, value] : answer.headers) {
        if (name.compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) == 0) {
            hasLength = true;
        }
        head += name.toUtf8() + ": " + value.toUtf8() + "\r\n";
    }
    // HTTP allows no body with 204 and 304, so a body set on such an answer is dropped and no
    // length is computed.
    const bool bodyless = answer.status == 204 || answer.status == 304;
    if (!hasLength && !bodyless) {
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    }
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    socket->write(head);
    const QByteArray body = bodyless ? QByteArray() : answer.body;
    if (answer.delayMidBodyMs > 0 && body.size() > 1) {
        // The first half is rounded down: of 5 bytes, 2 go now and 3 after the delay. This goes
        // before bodyChunks, and a body of one byte is sent whole.
        const qsizetype half = body.size() / 2;
        socket->write(body.left(half));
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(answer.delayMidBodyMs, this,
                           [this, guard, rest = body.mid(half), keepAlive]() {
                               if (guard && m_connections.contains(guard.data())) {
                                   guard->write(rest);
                                   finishAnswer(guard, keepAlive);
                               }
                           });
        return;
    }
    if (answer.bodyChunks > 1 && body.size() > 1) {
        writeBody(QPointer<QTcpSocket>(socket), body, answer.bodyChunks, answer.chunkIntervalMs,
                  keepAlive);
        return;
    }
    socket->write(body);
    finishAnswer(socket, keepAlive);
}

// Sends one piece, then schedules itself with the rest and one chunk fewer. The size is worked out
// anew each time, so the last piece takes the remainder: 10 bytes in 3 chunks go as 3, 3 and 4.
void FakeHttpServer::writeBody(QPointer<QTcpSocket> socket, QByteArray body, int chunks,
                               int intervalMs, bool keepAlive)
{
    if (!socket || !m_connections.contains(socket.data())) {
        return;
    }
    // At least one byte goes each time, so a body shorter than the chunk count still moves on: 2
    // bytes in 5 chunks go as 1 and 1.
    const qsizetype pieceBytes = std::max<qsizetype>(1, body.size() / std::max(1, chunks));
    if (chunks <= 1 || body.size() <= pieceBytes) {
        socket->write(body);
        finishAnswer(socket, keepAlive);
        return;
    }
    socket->write(body.left(pieceBytes));
    // Hands the piece to the system now, so it does not wait in Qt's write buffer and join the
    // next one.
    socket->flush();
    QTimer::singleShot(
        intervalMs, this,
        [this, socket, rest = body.mid(pieceBytes), chunks, intervalMs, keepAlive]() {
            writeBody(socket, rest, chunks - 1, intervalMs, keepAlive);
        });
}

// Must follow the last write of each answer: it clears answering, without which the connection
// would serve nothing more.
void FakeHttpServer::finishAnswer(QTcpSocket* socket, bool keepAlive)
{
    Connection* connection = m_connections.value(socket);
    if (!connection) {
        return;
    }
    connection->answering = false;
    if (!keepAlive) {
        // Qt sends what is still in the write buffer before it closes, so the answer is not cut
        // short. Requests still queued on this connection get no answer.
        socket->disconnectFromHost();
        return;
    }
    serveNext(socket);
}

// Walks from delimiter to delimiter and makes one part of what lies between. Without a boundary in
// the content type the list is empty.
QList<FakeMultipartPart> FakeHttpServer::parseMultipart(const QByteArray& body,
                                                        const QString& contentType)
{
    QList<FakeMultipartPart> parts;
    const auto boundaryParameter =
        headerParameter(contentType.section(QLatin1Char(';'), 1), QStringLiteral("boundary"));
    if (!boundaryParameter || boundaryParameter->isEmpty()) {
        return parts;
    }
    const QByteArray delimiter = "--" + boundaryParameter->toLatin1();
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        at += delimiter.size();
        // Two dashes right after the delimiter mark the end of the whole body.
        if (body.mid(at, 2) == "--") {
            break;
        }
        if (body.mid(at, 2) == "\r\n") {
            at += 2;
        }
        // The line break before a delimiter belongs to the delimiter, so it is left out of the
        // content; a line break the content itself ends with is kept.
        const qsizetype next = body.indexOf("\r\n" + delimiter, at);
        if (next < 0) {
            // No further delimiter means the body was cut off, and the unfinished part is not
            // reported.
            break;
        }
        const QByteArray chunk = body.mid(at, next - at);
        const qsizetype headerEnd = chunk.indexOf("\r\n\r\n");
        FakeMultipartPart part;
        if (headerEnd >= 0) {
            part.headers = parseHeaderLines(chunk.left(headerEnd));
            part.content = chunk.mid(headerEnd + 4);
        } else {
            part.content = chunk;
        }
        const QString disposition = headerOf(part.headers, QStringLiteral("Content-Disposition"));
        const QString parameters = disposition.section(QLatin1Char(';'), 1);
        part.name = headerParameter(parameters, QStringLiteral("name")).value_or(QString());
        const auto fileName = headerParameter(parameters, QStringLiteral("filename"));
        // Tells a part with an empty file name from a plain field that has none; fileName is empty
        // in both cases.
        part.hasFileName = fileName.has_value();
        part.fileName = fileName.value_or(QString());
        part.contentType = headerOf(part.headers, QStringLiteral("Content-Type"));
        parts.append(part);
        // Skips the line break only, so the position is on the delimiter again, as the top of the
        // loop expects.
        at = next + 2;
    }
    return parts;
}

} // namespace orvanta::testing
