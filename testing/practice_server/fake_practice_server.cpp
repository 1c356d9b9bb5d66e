/*
 * Plays a practice server for tests: an HTTP interface to users, patients and their media, and
 * WebSockets that carry change events. Each accepted socket gets a Connection, which logs a
 * request, takes a script queued for its route and otherwise lets handle answer from m_state. If
 * the first request asks for an upgrade, the socket moves on to the WebSocket server. Requests
 * that change patients or media save m_state first and then push an event to that user's sockets.
 * Nothing is locked, so calls belong on the thread that runs the object's event loop.
 */
#include "testing/practice_server/fake_practice_server.h"

#include "testing/practice_server/picture_renditions.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

namespace orvanta::testing {

namespace {

// Where a file name's base name ends: before its last dot, unless that dot starts the name.
qsizetype baseNameEnd(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Covers both special cases: without a dot the index is -1, and in ".hidden" it is 0, so the
    // whole name counts as the base.
    return dot > 0 ? dot : fileName.size();
}

// The name the server stores an upload under: "IMG_7.JPG" with the number 3 is "IMG_7_3.JPG".
QString numberedName(const QString& sentName, int number)
{
    const qsizetype cut = baseNameEnd(sentName);
    return sentName.left(cut) + QLatin1Char('_') + QString::number(number) + sentName.mid(cut);
}

// Whether storedName is sentName with a number added by numberedName.
bool isNumberedName(const QString& storedName, const QString& sentName)
{
    const qsizetype cut = baseNameEnd(sentName);
    const QString prefix = sentName.left(cut) + QLatin1Char('_');
    const QString extension = sentName.mid(cut);
    // The length test demands at least one character between prefix and extension. For
    // "IMG_7.JPG", the stored name "IMG_7_.JPG" has 10 characters, exactly prefix plus extension,
    // and is refused here; all_of below would accept an empty number.
    if (!storedName.startsWith(prefix) || !storedName.endsWith(extension) ||
        storedName.size() <= prefix.size() + extension.size()) {
        return false;
    }
    const QString number =
        storedName.mid(prefix.size(), storedName.size() - prefix.size() - extension.size());
    return std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); });
}

QString decodeSegment(const QByteArray& raw)
{
    // Callers split the raw bytes first and decode afterwards, so an encoded slash or ampersand
    // stays inside its segment or value. A plus sign is not turned into a space.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
}

QByteArray compactJson(const QVariant& value)
{
    const QJsonDocument document = QJsonDocument::fromVariant(value);
    return document.toJson(QJsonDocument::Compact);
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// The first of several equal keys wins. A missing key and a key without a value both give an empty
// string.
QString PracticeReceivedRequest::queryValue(const QString& key) const
{
    for (const auto& [name, value] : query) {
        if (name == key) {
            return value;
        }
    }
    return {};
}

QByteArray PracticeReceivedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        // HTTP header names do not depend on case, so "content-type" finds "Content-Type".
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

// One HTTP connection: reads requests one after the other and answers them in order. The first
// request's head is only peeked, so that a WebSocket upgrade can be handed over untouched.
class FakePracticeServer::Connection : public QObject {
public:
    // Connection and socket are both children of the server, not of each other, so the socket can
    // outlive this object when it is handed over as a WebSocket.
    Connection(FakePracticeServer* server, QTcpSocket* socket)
        : QObject(server)
        , m_server(server)
        , m_socket(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, [this]() { pump(); });
        // Deletion is deferred because this signal can arrive in the middle of pump or finish, for
        // example from abort, and those still have to return through this object.
        connect(socket, &QTcpSocket::disconnected, this, [this]() {
            if (m_socket) {
                m_socket->deleteLater();
            }
            deleteLater();
        });
        // Bytes may have arrived before readyRead was connected, and no signal would announce them
        // again. The first look waits for the event loop, when construction is over.
        QTimer::singleShot(0, this, [this]() { pump(); });
    }

private:
    // Moves the connection forward as far as the received bytes allow. While a request is being
    // answered it returns at once and leaves new bytes in the socket; finish calls it again later,
    // since readyRead is not repeated for them.
    void pump()
    {
        if (m_busy || !m_socket) {
            return;
        }
        if (m_first) {
            const qint64 available = m_socket->bytesAvailable();
            if (available <= 0) {
                return;
            }
            // Peeking leaves the bytes in the socket, where upgradeToWebSocket and then the
            // WebSocket server read the same head again.
            const QByteArray peeked = m_socket->peek(
                qMin<qint64>(available, PracticeHttpRequestParser::kMaxHeadBytes + 4));
            PracticeHttpRequest head;
            qsizetype consumed = 0;
            const auto result = PracticeHttpRequestParser::parse(peeked, head, consumed, true);
            if (result == PracticeHttpRequestParser::Result::NeedMore) {
                return;
            }
            if (result == PracticeHttpRequestParser::Result::Bad) {
                refuse();
                return;
            }
            // Cleared only once a whole head was seen; until then each readyRead peeks again from
            // the start.
            m_first = false;
            if (head.wantsWebSocket()) {
                QTcpSocket* socket = m_socket;
                // The handlers must go before the handover, or this object would still read from
                // the socket and delete it on disconnect. Setting m_socket to null also stops a
                // pump that is already queued.
                disconnect(socket, nullptr, this, nullptr);
                m_socket = nullptr;
                m_server->upgradeToWebSocket(socket);
                deleteLater();
                return;
            }
        }
        m_buffer += m_socket->readAll();
        // One read can hold several requests. Those answered at once are handled in this loop; a
        // delayed one leaves m_busy set and ends it, and the rest waits in m_buffer.
        while (!m_busy && m_socket) {
            PracticeHttpRequest request;
            qsizetype consumed = 0;
            const auto result = PracticeHttpRequestParser::parse(m_buffer, request, consumed);
            if (result == PracticeHttpRequestParser::Result::NeedMore) {
                return;
            }
            if (result == PracticeHttpRequestParser::Result::Bad) {
                refuse();
                return;
            }
            // Removed before processing, so that the next parse starts exactly at the following
            // request.
            m_buffer.remove(0, consumed);
            process(request);
        }
    }

    void refuse()
    {
        if (!m_socket) {
            return;
        }
        m_socket->write(
            "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        m_socket->disconnectFromHost();
        // Stays set for good: after malformed input the start of the next request is unknown, so
        // nothing more is parsed. disconnectFromHost still sends the pending 400 before it closes.
        m_busy = true;
    }

    // Logs the request and takes its script on arrival, before any delay, so requests that are
    // dropped or never answered also appear in the log and use up a script.
    void process(const PracticeHttpRequest& request)
    {
        PracticeReceivedRequest entry = m_server->describe(request);
        m_server->record(entry);
        const std::optional<PracticeRouteScript> script = m_server->takeScript(entry.route);
        const bool keepAlive = request.keepAlive();
        m_busy = true;
        // Holds its own copies because it may run after process has returned. It is mutable
        // because handle takes the entry by non-const reference.
        auto finish = [this, entry, script, keepAlive]() mutable {
            if (!m_socket) {
                return;
            }
            if (script && script->dropConnection) {
                m_socket->abort();
                return;
            }
            // m_busy stays true, so the connection remains open but silent, also for requests that
            // follow on it.
            if (script && script->neverAnswer) {
                return;
            }
            Answer answer;
            // A scripted status replaces handle altogether, so the request changes no data and
            // pushes no event. A script with only a delay falls through to the real answer.
            if (script && script->statusCode) {
                answer.statusCode = *script->statusCode;
                answer.contentType = script->contentType;
                answer.body = script->body;
            } else {
                answer = m_server->handle(entry);
            }
            if (answer.drop) {
                m_socket->abort();
                return;
            }
            // The log and the requestAnswered signal come before the bytes are written, so the log
            // already holds the status when the client sees the answer.
            m_server->markAnswered(entry, answer.statusCode);
            write(answer, keepAlive);
            // Returns with m_busy still true, so requests already buffered behind a closing one
            // are not processed.
            if (!keepAlive) {
                m_socket->disconnectFromHost();
                return;
            }
            m_busy = false;
            // Goes through the event loop instead of calling pump directly, because finish may
            // itself be running inside pump's loop.
            QTimer::singleShot(0, this, [this]() { pump(); });
        };
        // With `this` as the timer's context, a delayed answer is cancelled when the connection is
        // deleted first.
        if (script && script->delayMs > 0) {
            QTimer::singleShot(script->delayMs, this, finish);
        } else {
            finish();
        }
    }

    void write(const Answer& answer, bool keepAlive)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.statusCode) + ' ' +
                         practiceReasonPhrase(answer.statusCode) + "\r\n";
        // HTTP allows no body with 1xx, 204 or 304. Bytes sent there would be read by a keep-alive
        // client as the start of the next answer.
        const bool bodyAllowed =
            answer.statusCode != 204 && answer.statusCode != 304 && answer.statusCode >= 200;
        if (bodyAllowed) {
            if (!answer.contentType.isEmpty()) {
                out += "Content-Type: " + answer.contentType + "\r\n";
            }
            // On a connection that stays open, this length is how the client finds the end of the
            // body; it counts bytes, not characters.
            out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        }
        out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
        out += "\r\n";
        if (bodyAllowed) {
            out += answer.body;
        }
        m_socket->write(out);
    }

    FakePracticeServer* m_server;
    // Null once the socket was handed over or destroyed, so it is tested before use.
    QPointer<QTcpSocket> m_socket;
    // Bytes read from the socket but not yet parsed into a request.
    QByteArray m_buffer;
    bool m_first = true;
    // True from the start of a request until its answer is written, and for good once the
    // connection is to close or stay silent.
    bool m_busy = false;
};

FakePracticeServer::FakePracticeServer(QString dataDirectory, QObject* parent)
    : QObject(parent)
    , m_state(std::move(dataDirectory))
{
    // Status reports the version from this map, and stats sends the whole map along with its
    // counts.
    m_serverInfo = QVariantMap{
        {QStringLiteral("serverPlatform"), QStringLiteral("linux")},
        {QStringLiteral("serverOsVersion"), QSysInfo::kernelVersion()},
        {QStringLiteral("serverHostname"), QStringLiteral("orvanta-fake-server")},
        {QStringLiteral("serverVersion"), QStringLiteral("1.0.0")},
        {QStringLiteral("serverChannel"), QStringLiteral("stable")},
    };
    // Never listens on a port of its own; it receives sockets through handleConnection, so HTTP
    // and WebSocket share one port.
    m_webSocketServer = new QWebSocketServer(QStringLiteral("orvanta-fake-practice-server"),
                                             QWebSocketServer::NonSecureMode, this);
    connect(m_webSocketServer, &QWebSocketServer::newConnection, this,
            &FakePracticeServer::onNewWebSocket);
}

FakePracticeServer::~FakePracticeServer()
{
    closeWebSockets();
    // A socket still connected reports "disconnected" from its own destructor, by then no
    // longer a whole socket, to handlers here and in the connections. Cut the sockets off from
    // their handlers and delete them while everything is still whole.
    // The WebSockets first: each may still use the connection it was upgraded from.
    for (QWebSocket* socket : findChildren<QWebSocket*>(Qt::FindDirectChildrenOnly)) {
        disconnect(socket, nullptr, this, nullptr);
        delete socket;
    }
    for (QAbstractSocket* socket : findChildren<QAbstractSocket*>(Qt::FindDirectChildrenOnly)) {
        socket->disconnect();
        delete socket;
    }
}

bool FakePracticeServer::listen(const QHostAddress& address, quint16 port)
{
    // A second call replaces the earlier listener. If listening fails, m_tcpServer is null again,
    // so port gives 0 and errorString keeps the reason.
    close();
    m_tcpServer = new QTcpServer(this);
    connect(m_tcpServer, &QTcpServer::newConnection, this, &FakePracticeServer::onNewConnection);
    if (!m_tcpServer->listen(address, port)) {
        m_errorString = m_tcpServer->errorString();
        delete m_tcpServer;
        m_tcpServer = nullptr;
        return false;
    }
    m_errorString.clear();
    return true;
}

// Only stops accepting: connections already taken over and open WebSockets go on, since they
// belong to this object and not to the listener.
void FakePracticeServer::close()
{
    if (m_tcpServer) {
        m_tcpServer->close();
        m_tcpServer->deleteLater();
        m_tcpServer = nullptr;
    }
}

bool FakePracticeServer::isListening() const
{
    return m_tcpServer && m_tcpServer->isListening();
}

quint16 FakePracticeServer::port() const
{
    // After listening on port 0 this is the port that the system picked.
    return m_tcpServer ? m_tcpServer->serverPort() : 0;
}

QHostAddress FakePracticeServer::address() const
{
    return m_tcpServer ? m_tcpServer->serverAddress() : QHostAddress();
}

QString FakePracticeServer::errorString() const
{
    return m_errorString;
}

void FakePracticeServer::onNewConnection()
{
    // One signal may stand for several waiting sockets, so the queue is emptied each time.
    while (m_tcpServer && m_tcpServer->hasPendingConnections()) {
        QTcpSocket* socket = m_tcpServer->nextPendingConnection();
        // A QTcpServer owns the sockets it accepts; without the new parent, close would destroy
        // them along with the listener.
        socket->setParent(this);
        new Connection(this, socket);
    }
}

PracticePatient FakePracticeServer::addPatient(const QString& userId, const QString& firstName,
                                               const QString& lastName,
                                               const QDateTime& lastModifiedDate,
                                               const QString& patientId)
{
    // Uses the plain ensureUser, so this does not start the seeder and can be called from inside
    // one. No event is pushed either; connected clients learn nothing of the new patient.
    PracticeUser& user = m_state.ensureUser(userId);
    PracticePatient patient;
    patient.id = patientId.isEmpty() ? newId() : patientId;
    patient.firstName = firstName;
    patient.lastName = lastName;
    patient.lastModifiedDate = lastModifiedDate.toUTC();
    user.patients.append(patient);
    m_state.save();
    return patient;
}

PracticeMedia FakePracticeServer::addMedia(const QString& userId, const QString& patientId,
                                           const QString& mediaId, const QByteArray& bytes,
                                           const QString& mimeType, const QDateTime& mediaDate)
{
    PracticeUser& user = m_state.ensureUser(userId);
    PracticePatient* patient = user.patient(patientId);
    // An unknown patient gives an empty media and stores nothing, although the user may have been
    // created by then.
    if (!patient) {
        return {};
    }
    const PictureRenditions renditions = PictureRenditions::make(bytes);
    PracticeMedia media;
    media.id = mediaId;
    media.mimeType = mimeType;
    media.raw = bytes;
    media.thumbnail = renditions.thumbnail;
    media.preview = renditions.preview;
    media.mediaDate = mediaDate.toUTC();
    // An id that is already there has its media replaced in place, whereas an upload over HTTP
    // answers 409.
    if (PracticeMedia* existing = patient->media(mediaId)) {
        *existing = media;
    } else {
        patient->medias.append(media);
    }
    m_state.save();
    return media;
}

std::optional<PracticePatient> FakePracticeServer::patient(const QString& userId,
                                                           const QString& patientId)
{
    // Looks up without creating the user. The result is a copy, so later requests do not change
    // it.
    PracticeUser* user = m_state.user(userId);
    PracticePatient* found = user ? user->patient(patientId) : nullptr;
    if (!found) {
        return std::nullopt;
    }
    return *found;
}

std::optional<PracticeMedia>
FakePracticeServer::media(const QString& userId, const QString& patientId, const QString& mediaId)
{
    PracticeUser* user = m_state.user(userId);
    PracticePatient* patient = user ? user->patient(patientId) : nullptr;
    PracticeMedia* found = patient ? patient->media(mediaId) : nullptr;
    if (!found) {
        return std::nullopt;
    }
    return *found;
}

void FakePracticeServer::setNewUserSeeder(UserSeeder seeder)
{
    m_seeder = std::move(seeder);
}

void FakePracticeServer::setServerInfo(const QVariantMap& info)
{
    // Replaces the whole map, so keys that are not in `info` disappear from the stats answer.
    m_serverInfo = info;
}

void FakePracticeServer::setSuffixUploadNames(bool suffix)
{
    m_suffixUploadNames = suffix;
}

void FakePracticeServer::scriptRoute(const QString& route, PracticeRouteScript script)
{
    // The route must be spelled as describe builds it, a method, a space and the path pattern.
    // Several scripts for one route wait in the order they were added.
    m_scripts.append({route, script});
}

void FakePracticeServer::clearScripts()
{
    m_scripts.clear();
}

std::optional<PracticeRouteScript> FakePracticeServer::takeScript(const QString& route)
{
    for (qsizetype i = 0; i < m_scripts.size(); ++i) {
        if (m_scripts.at(i).first != route) {
            continue;
        }
        PracticeRouteScript script = m_scripts.at(i).second;
        // A positive count is used up: with 2, two requests get the script and the second removes
        // it. A count of 0 or less never runs out, so it hides later scripts for the same route
        // until clearScripts.
        if (script.times > 0) {
            m_scripts[i].second.times -= 1;
            if (m_scripts.at(i).second.times == 0) {
                m_scripts.removeAt(i);
            }
        }
        return script;
    }
    return std::nullopt;
}

QList<PracticeReceivedRequest> FakePracticeServer::requestsFor(const QString& route) const
{
    QList<PracticeReceivedRequest> matching;
    for (const PracticeReceivedRequest& request : m_requests) {
        if (request.route == route) {
            matching.append(request);
        }
    }
    return matching;
}

void FakePracticeServer::clearRequests()
{
    m_requests.clear();
}

void FakePracticeServer::record(const PracticeReceivedRequest& request)
{
    m_requests.append(request);
    // Emitted after the entry is in the log, so a slot that calls requestsFor finds it.
    Q_EMIT requestReceived(request.route);
}

void FakePracticeServer::markAnswered(const PracticeReceivedRequest& request, int statusCode)
{
    // Finds the entry by its content, since the log may have been cleared or have grown while an
    // answer was delayed. The search runs from the newest, and status 0 marks a request still
    // unanswered. Without a match only the signal goes out.
    for (qsizetype i = m_requests.size() - 1; i >= 0; --i) {
        if (m_requests.at(i).receivedAt == request.receivedAt &&
            m_requests.at(i).target == request.target && m_requests.at(i).answeredStatus == 0) {
            m_requests[i].answeredStatus = statusCode;
            break;
        }
    }
    Q_EMIT requestAnswered(request.route, statusCode);
}

// Turns a parsed request into a log entry and works out its route. Ids in the path become named
// parameters and the route keeps placeholders, so scripts and handlers compare one fixed string
// whatever the ids are.
PracticeReceivedRequest FakePracticeServer::describe(const PracticeHttpRequest& request) const
{
    PracticeReceivedRequest entry;
    entry.method = QString::fromLatin1(request.method);
    entry.target = request.target;
    entry.rawPath = request.rawPath();
    entry.headers = request.headers;
    entry.body = request.body;
    entry.receivedAt = QDateTime::currentDateTimeUtc();
    const QList<QByteArray> rawSegments = entry.rawPath.split('/');
    // The path begins with a slash, so the first piece is empty and is skipped: "/api/users/u1"
    // gives "api", "users", "u1".
    for (qsizetype i = 1; i < rawSegments.size(); ++i) {
        entry.segments.append(decodeSegment(rawSegments.at(i)));
    }
    const QByteArray rawQuery = request.rawQuery();
    if (!rawQuery.isEmpty()) {
        for (const QByteArray& pair : rawQuery.split('&')) {
            // Splits at the first equals sign, so "a=b=c" has the key "a" and the value "b=c"; a
            // pair without one has an empty value.
            const qsizetype equals = pair.indexOf('=');
            const QByteArray key = equals < 0 ? pair : pair.left(equals);
            const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
            entry.query.append({decodeSegment(key), decodeSegment(value)});
        }
    }
    const QByteArray contentType = request.header("Content-Type");
    if (contentType.toLower().startsWith("multipart/")) {
        // A body that cannot be split leaves the parts empty, and an upload is then answered with
        // 400 for want of a file.
        if (const auto parts = parsePracticeMultipart(contentType, request.body)) {
            entry.parts = *parts;
        }
    }

    // Route matching on the decoded segments.
    const QStringList& s = entry.segments;
    const qsizetype n = s.size();
    const QString& method = entry.method;
    QString path;
    // Keeps an empty id from matching: "/api/users/" ends in an empty segment and gets no route.
    auto nonEmpty = [&](qsizetype index) {
        return index < n && !s.at(index).isEmpty();
    };
    // Builds the pattern step by step. "/api/users/u1/patients/p2/medias/m3/raw" has 8 segments
    // and becomes "/api/users/{userId}/patients/{patientId}/medias/{mediaId}/raw". A path that
    // strays from the known shapes leaves `path` empty.
    if (n >= 2 && s.at(0) == QLatin1String("api")) {
        if (n == 2 && s.at(1) == QLatin1String("status")) {
            path = QStringLiteral("/api/status");
        } else if (n == 2 && s.at(1) == QLatin1String("ws")) {
            path = QStringLiteral("/api/ws");
        } else if (s.at(1) == QLatin1String("users") && nonEmpty(2)) {
            entry.parameters.insert(QStringLiteral("userId"), s.at(2));
            const QString user = QStringLiteral("/api/users/{userId}");
            if (n == 3) {
                path = user;
            } else if (n == 4 && s.at(3) == QLatin1String("stats")) {
                path = user + QStringLiteral("/stats");
            } else if (n >= 4 && s.at(3) == QLatin1String("patients")) {
                const QString patients = user + QStringLiteral("/patients");
                const QString patient = patients + QStringLiteral("/{patientId}");
                if (n == 4) {
                    path = patients;
                } else if (n == 5 && s.at(4) == QLatin1String("closed") &&
                           method == QLatin1String("POST")) {
                    // Tested before the patient id, and for POST only; with another method,
                    // "closed" is read as the id of a patient.
                    path = patients + QStringLiteral("/closed");
                } else if (nonEmpty(4)) {
                    entry.parameters.insert(QStringLiteral("patientId"), s.at(4));
                    if (n == 5) {
                        path = patient;
                    } else if (n == 6 && s.at(5) == QLatin1String("opened")) {
                        path = patient + QStringLiteral("/opened");
                    } else if (n >= 6 && s.at(5) == QLatin1String("medias")) {
                        const QString medias = patient + QStringLiteral("/medias");
                        if (n == 6) {
                            path = medias;
                        } else if (nonEmpty(6)) {
                            entry.parameters.insert(QStringLiteral("mediaId"), s.at(6));
                            const QString media = medias + QStringLiteral("/{mediaId}");
                            if (n == 7) {
                                path = media;
                            } else if (n == 8 && (s.at(7) == QLatin1String("edited") ||
                                                  s.at(7) == QLatin1String("thumbnail") ||
                                                  s.at(7) == QLatin1String("preview") ||
                                                  s.at(7) == QLatin1String("raw"))) {
                                path = media + QLatin1Char('/') + s.at(7);
                            }
                        }
                    }
                }
            }
        }
    }
    if (!path.isEmpty()) {
        // The method is not checked here, so a known path with an unsupported method still gets a
        // route and is refused later in handleMatched.
        entry.route = method + QLatin1Char(' ') + path;
    }
    if (entry.route.isEmpty()) {
        // Ids collected on the way to a failed match are dropped again, so an entry without a
        // route has no parameters.
        entry.parameters.clear();
    }
    return entry;
}

FakePracticeServer::Answer FakePracticeServer::json(int statusCode, const QVariant& value)
{
    Answer answer;
    answer.statusCode = statusCode;
    answer.contentType = "application/json; charset=utf-8";
    answer.body = compactJson(value);
    return answer;
}

FakePracticeServer::Answer FakePracticeServer::error(int statusCode, const QString& code,
                                                     const QString& message)
{
    // Every refusal has the same shape: an object "error" that holds "code" and "message".
    const QVariantMap detail{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    return json(statusCode, QVariantMap{{QStringLiteral("error"), detail}});
}

// Runs the seeder only when the user did not exist before. It does not save; both callers do that
// afterwards.
PracticeUser& FakePracticeServer::ensureUserSeeded(const QString& userId, bool* created)
{
    bool isNew = false;
    m_state.ensureUser(userId, &isNew);
    if (isNew && m_seeder) {
        m_seeder(*this, userId);
    }
    if (created) {
        *created = isNew;
    }
    // Looked up anew because the seeder receives the whole server and may have changed m_state in
    // the meantime.
    return m_state.ensureUser(userId);
}

FakePracticeServer::Answer FakePracticeServer::handle(PracticeReceivedRequest& request)
{
    if (request.route.isEmpty()) {
        return error(404, QStringLiteral("NOT_FOUND"),
                     QStringLiteral("No route for ") + request.method + QLatin1Char(' ') +
                         QString::fromUtf8(request.rawPath));
    }
    return handleMatched(request);
}

// Checks run from the outside in: routes that need no existing user, then user, patient and media.
// Each lookup answers 404 itself, so the code below it can use the pointer, and a new route
// belongs after the last lookup it needs.
FakePracticeServer::Answer FakePracticeServer::handleMatched(PracticeReceivedRequest& request)
{
    const QString& route = request.route;
    const QString userId = request.parameters.value(QStringLiteral("userId")).toString();
    const QString patientId = request.parameters.value(QStringLiteral("patientId")).toString();
    const QString mediaId = request.parameters.value(QStringLiteral("mediaId")).toString();
    // Passed on in pushed events, which also go to the sending user's own sockets; it tells a
    // client which device made the change.
    const QString deviceId = request.queryValue(QStringLiteral("deviceId"));
    // Read once, so a new media and its patient carry exactly the same time.
    const QDateTime now = QDateTime::currentDateTimeUtc();

    if (route == routeStatus()) {
        return json(200, QVariantMap{{QStringLiteral("status"), QStringLiteral("ok")},
                                     {QStringLiteral("version"),
                                      m_serverInfo.value(QStringLiteral("serverVersion"))}});
    }
    // Reached by a request without an upgrade, or by one that is not the first on its connection,
    // since only the first is examined for an upgrade.
    if (route == routeWebSocket()) {
        return error(400, QStringLiteral("INVALID_REQUEST"),
                     QStringLiteral("This address only takes WebSocket upgrades"));
    }
    // Can be repeated: the first call answers 201 and later ones 200 with the user left as it was.
    if (route == routeInitUser()) {
        bool created = false;
        ensureUserSeeded(userId, &created);
        m_state.save();
        return json(created ? 201 : 200, QVariantMap{{QStringLiteral("userId"), userId},
                                                     {QStringLiteral("created"), created}});
    }
    if (route == routeCreatePatient() || route == routeUpdatePatient()) {
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
        const QJsonObject body = document.object();
        // Shared by create and update, so a bad body gives 400 even when the user or patient is
        // unknown. Empty strings pass; missing or non-string names do not.
        if (parseError.error != QJsonParseError::NoError || !document.isObject() ||
            !body.value(QStringLiteral("firstName")).isString() ||
            !body.value(QStringLiteral("lastName")).isString()) {
            return error(400, QStringLiteral("INVALID_REQUEST"),
                         QStringLiteral("firstName and lastName are required"));
        }
        const QString firstName = body.value(QStringLiteral("firstName")).toString();
        const QString lastName = body.value(QStringLiteral("lastName")).toString();
        if (route == routeCreatePatient()) {
            // Creating a patient also creates an unknown user, so the lookup a few lines below
            // finds one. Updating does not, and answers 404 instead.
            ensureUserSeeded(userId);
            PracticePatient patient;
            patient.id = newId();
            patient.firstName = firstName;
            patient.lastName = lastName;
            patient.lastModifiedDate = now;
            m_state.user(userId)->patients.append(patient);
            m_state.save();
            pushChange(QStringLiteral("patient_created"), userId, deviceId, patient.toJson(),
                       std::nullopt, std::nullopt);
            return json(200, patient.toJson());
        }
    }

    PracticeUser* user = m_state.user(userId);
    if (!user) {
        return error(404, QStringLiteral("USER_NOT_FOUND"),
                     QStringLiteral("User ") + userId + QStringLiteral(" not found"));
    }
    if (route == routeStats()) {
        // Starts from a copy of the server information; the two counts replace entries of the same
        // name.
        QVariantMap stats = m_serverInfo;
        stats.insert(QStringLiteral("patientsCount"), static_cast<qint64>(user->patients.size()));
        stats.insert(QStringLiteral("photosCount"), static_cast<qint64>(user->photosCount()));
        return json(200, stats);
    }
    if (route == routeGetPatients()) {
        QVariantList patients;
        for (const PracticePatient& patient : user->patients) {
            patients.append(patient.toJson());
        }
        return json(200, QVariantMap{{QStringLiteral("patients"), patients}});
    }
    if (route == routePatientClosed()) {
        // Carries no patient, since this route names only the user.
        pushChange(QStringLiteral("patient_closed"), userId, deviceId, std::nullopt, std::nullopt,
                   std::nullopt);
        return Answer{204, {}, {}, false, false};
    }

    PracticePatient* patient = user->patient(patientId);
    if (!patient) {
        return error(404, QStringLiteral("PATIENT_NOT_FOUND"),
                     QStringLiteral("Patient ") + patientId + QStringLiteral(" not found"));
    }
    if (route == routeUpdatePatient()) {
        // The body already passed the checks above, so both names are present as strings.
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        patient->firstName = body.value(QStringLiteral("firstName")).toString();
        patient->lastName = body.value(QStringLiteral("lastName")).toString();
        patient->lastModifiedDate = now;
        const QVariantMap record = patient->toJson();
        m_state.save();
        pushChange(QStringLiteral("patient_updated"), userId, deviceId, record, std::nullopt,
                   std::nullopt);
        return json(200, record);
    }
    if (route == routeDeletePatient()) {
        // Taken before the removal, because `patient` points into the list and must not be used
        // afterwards.
        const QVariantMap record = patient->toJson();
        user->patients.removeIf([&](const PracticePatient& p) { return p.id == patientId; });
        m_state.save();
        pushChange(QStringLiteral("patient_deleted"), userId, deviceId, record, std::nullopt,
                   std::nullopt);
        return Answer{204, {}, {}, false, false};
    }
    if (route == routePatientOpened()) {
        // Only tells the user's sockets; no data changes, so nothing is saved.
        pushChange(QStringLiteral("patient_opened"), userId, deviceId, patient->toJson(),
                   std::nullopt, std::nullopt);
        return Answer{204, {}, {}, false, false};
    }
    if (route == routeGetMedias()) {
        QVariantList medias;
        for (const PracticeMedia& media : patient->medias) {
            medias.append(media.toJson());
        }
        return json(200, QVariantMap{{QStringLiteral("media"), medias}});
    }
    if (route == routeUploadMedia() || route == routeUploadEditedMedia()) {
        const PracticeMultipartPart* file = nullptr;
        for (const PracticeMultipartPart& part : request.parts) {
            // The part must be named "file" and carry a file name, even an empty one; the first
            // that fits is used. An empty name is refused later, and only for a new upload.
            if (part.name == QLatin1String("file") && part.fileName) {
                file = &part;
                break;
            }
        }
        if (!file) {
            return error(400, QStringLiteral("INVALID_REQUEST"),
                         QStringLiteral("A multipart part \"file\" with a file name is required"));
        }
        const QString contentType = file->contentType.isEmpty()
                                        ? QStringLiteral("application/octet-stream")
                                        : QString::fromUtf8(file->contentType);
        const PictureRenditions renditions = PictureRenditions::make(file->content);
        if (route == routeUploadMedia()) {
            // The sent file name becomes the media's id, unless numbering is switched on.
            QString newMediaId = *file->fileName;
            if (newMediaId.isEmpty()) {
                return error(400, QStringLiteral("INVALID_REQUEST"),
                             QStringLiteral("The file name is empty"));
            }
            if (m_suffixUploadNames) {
                // The same bytes sent again under the same name are a duplicate.
                const QString sentName = newMediaId;
                const auto duplicate = std::find_if(
                    patient->medias.begin(), patient->medias.end(), [&](const PracticeMedia& m) {
                        // Suppose "IMG_7.JPG" was stored as "IMG_7_3.JPG". Sending it again with
                        // the same bytes finds that media and answers 409; with other bytes it is
                        // stored under a new number.
                        return m.raw == file->content && isNumberedName(m.id, sentName);
                    });
                if (duplicate != patient->medias.end()) {
                    return error(409, QStringLiteral("MEDIA_ALREADY_EXISTS"),
                                 QStringLiteral("Media ") + duplicate->id +
                                     QStringLiteral(" already exists"));
                }
                do {
                    // The counter is shared by all users and patients, so numbers under one name
                    // may have gaps. The loop passes over ids the patient already has.
                    newMediaId = numberedName(sentName, ++m_uploadCount);
                } while (patient->media(newMediaId));
            }
            // Matters when numbering is off: a second upload under the same name is refused
            // whatever its bytes are.
            if (patient->media(newMediaId)) {
                return error(409, QStringLiteral("MEDIA_ALREADY_EXISTS"),
                             QStringLiteral("Media ") + newMediaId +
                                 QStringLiteral(" already exists"));
            }
            PracticeMedia media;
            media.id = newMediaId;
            media.mimeType = contentType;
            media.raw = file->content;
            media.thumbnail = renditions.thumbnail;
            media.preview = renditions.preview;
            media.mediaDate = now;
            patient->medias.append(media);
            patient->lastModifiedDate = now;
            const QVariantMap patientRecord = patient->toJson();
            m_state.save();
            pushChange(QStringLiteral("media_uploaded"), userId, deviceId, patientRecord,
                       media.toJson(), std::nullopt);
            return json(200, media.toJson());
        }
        PracticeMedia* media = patient->media(mediaId);
        if (!media) {
            return error(404, QStringLiteral("MEDIA_NOT_FOUND"),
                         QStringLiteral("Media ") + mediaId + QStringLiteral(" not found"));
        }
        // Replaces content, type and renditions in place; the id and the media date stay.
        media->raw = file->content;
        media->mimeType = contentType;
        media->thumbnail = renditions.thumbnail;
        media->preview = renditions.preview;
        patient->lastModifiedDate = now;
        // Both records are made after the last change, so the event and the answer agree with what
        // is saved.
        const QVariantMap mediaRecord = media->toJson();
        const QVariantMap patientRecord = patient->toJson();
        m_state.save();
        pushChange(QStringLiteral("media_updated"), userId, deviceId, patientRecord, mediaRecord,
                   std::nullopt);
        return json(200, mediaRecord);
    }

    PracticeMedia* media = patient->media(mediaId);
    if (!media) {
        return error(404, QStringLiteral("MEDIA_NOT_FOUND"),
                     QStringLiteral("Media ") + mediaId + QStringLiteral(" not found"));
    }
    if (route == routeDeleteMedia()) {
        // Made before the removal for the same reason as with a deleted patient: `media` points
        // into the list that is about to change.
        const QVariantMap mediaRecord = media->toJson();
        patient->medias.removeIf([&](const PracticeMedia& m) { return m.id == mediaId; });
        patient->lastModifiedDate = now;
        const QVariantMap patientRecord = patient->toJson();
        m_state.save();
        pushChange(QStringLiteral("media_deleted"), userId, deviceId, patientRecord, mediaRecord,
                   mediaId);
        return Answer{204, {}, {}, false, false};
    }
    if (route == routeThumbnail()) {
        // Renditions always go out as JPEG, while the raw bytes go out under the type they were
        // sent with.
        return Answer{200, "image/jpeg", media->thumbnail, false, false};
    }
    if (route == routePreview()) {
        return Answer{200, "image/jpeg", media->preview, false, false};
    }
    if (route == routeRaw()) {
        return Answer{200, media->mimeType.toUtf8(), media->raw, false, false};
    }
    // Left for routes that describe recognises but no branch above handles, once user, patient and
    // media were all found.
    return error(405, QStringLiteral("METHOD_NOT_ALLOWED"),
                 QStringLiteral("No handler for ") + route);
}

// Builds the event from the parts that apply. An absent record or an empty device id leaves its
// key out altogether instead of sending null.
void FakePracticeServer::pushChange(const QString& type, const QString& userId,
                                    const QString& deviceId,
                                    const std::optional<QVariantMap>& patient,
                                    const std::optional<QVariantMap>& media,
                                    const std::optional<QString>& mediaId)
{
    QVariantMap event;
    event.insert(QStringLiteral("type"), type);
    event.insert(QStringLiteral("userId"), userId);
    if (!deviceId.isEmpty()) {
        event.insert(QStringLiteral("deviceId"), deviceId);
    }
    if (patient) {
        event.insert(QStringLiteral("patient"), *patient);
    }
    if (media) {
        event.insert(QStringLiteral("media"), *media);
    }
    if (mediaId) {
        event.insert(QStringLiteral("mediaId"), *mediaId);
    }
    pushEvent(userId, event);
}

void FakePracticeServer::pushEvent(const QString& userId, QVariantMap event)
{
    // Only missing fields are filled in, so a caller can set its own eventId or timestamp, for
    // instance to send the same event twice.
    if (!event.contains(QStringLiteral("userId"))) {
        event.insert(QStringLiteral("userId"), userId);
    }
    if (!event.contains(QStringLiteral("eventId"))) {
        event.insert(QStringLiteral("eventId"), newId());
    }
    if (!event.contains(QStringLiteral("timestamp"))) {
        event.insert(QStringLiteral("timestamp"),
                     PracticeServerState::isoDate(QDateTime::currentDateTimeUtc()));
    }
    const QString text = QString::fromUtf8(compactJson(event));
    sendRawFrame(userId, text);
    Q_EMIT eventPushed(userId, event.value(QStringLiteral("type")).toString());
}

void FakePracticeServer::sendRawFrame(const QString& userId, const QString& text)
{
    // Logged even if the user has no open socket. The text goes out as given, so it need not be
    // valid JSON.
    m_pushedFrames.append(PracticeWebSocketFrame{userId, text, QDateTime::currentDateTimeUtc()});
    for (const auto& [owner, socket] : m_webSockets) {
        if (owner == userId && socket) {
            socket->sendTextMessage(text);
        }
    }
}

void FakePracticeServer::streamRawFrames(const QString& userId, int count,
                                         std::function<QString(int)> frameAt)
{
    // What a socket may hold unsent before the stream waits for it to drain.
    constexpr qint64 kUnsentBytes = 64 * 1024;
    // Every socket of the user gets its own complete stream, with its own counter and its own
    // streamEnded signal. These frames are not added to m_pushedFrames.
    for (const auto& [owner, socket] : m_webSockets) {
        if (owner != userId || !socket) {
            continue;
        }
        auto next = std::make_shared<int>(0);
        QPointer<QWebSocket> target = socket;
        auto pump = std::make_shared<std::function<void()>>();
        *pump = [this, target, next, count, frameAt, userId]() {
            // Sends until the socket holds 64 KiB unsent or the frames run out; bytesWritten then
            // calls it again, so a long stream does not pile up in memory.
            while (target && *next < count && target->bytesToWrite() < kUnsentBytes) {
                target->sendTextMessage(frameAt((*next)++));
            }
            if (target && *next == count) {
                // Moves the counter past `count`, so the end is reported once: with 3 frames it
                // becomes 4, and neither test holds again. With a count of 0 the end is reported
                // at once.
                ++*next;
                // Removes every bytesWritten handler between this socket and the server, so a
                // socket carries one stream at a time.
                QObject::disconnect(target, &QWebSocket::bytesWritten, this, nullptr);
                Q_EMIT streamEnded(userId);
            }
        };
        // Connected before the first run, because that run may already send everything and then
        // has to find this connection to remove it.
        connect(socket, &QWebSocket::bytesWritten, this, [pump]() { (*pump)(); });
        (*pump)();
    }
}

int FakePracticeServer::webSocketCount(const std::optional<QString>& userId) const
{
    int count = 0;
    for (const auto& [owner, socket] : m_webSockets) {
        // Without a user id all sockets count; entries whose socket is already destroyed do not.
        if (socket && (!userId || owner == *userId)) {
            ++count;
        }
    }
    return count;
}

void FakePracticeServer::setAnswerPings(bool answer)
{
    // When off, pings are still logged and reported but get no pong, as from a server that has
    // gone quiet.
    m_answerPings = answer;
}

void FakePracticeServer::closeWebSockets()
{
    // Works on a copy, because closing can lead to onWebSocketGone, which removes entries from
    // m_webSockets.
    const auto sockets = m_webSockets;
    for (const auto& [owner, socket] : sockets) {
        if (socket) {
            socket->close();
        }
    }
}

void FakePracticeServer::upgradeToWebSocket(QTcpSocket* socket)
{
    // The head is still unread in the socket; it is parsed again here for the log and scripts.
    PracticeHttpRequest head;
    qsizetype consumed = 0;
    // Peeks once more, since the WebSocket server must still find the request in the socket to
    // carry out the handshake.
    PracticeHttpRequestParser::parse(socket->peek(socket->bytesAvailable()), head, consumed, true);
    const PracticeReceivedRequest entry = describe(head);
    record(entry);
    const std::optional<PracticeRouteScript> script = takeScript(entry.route);
    // The client may leave during a scripted delay and the socket be deleted, so the pointer is
    // checked when the handover runs.
    QPointer<QTcpSocket> guarded(socket);
    // Follows the order that HTTP requests use: drop, silence, scripted status, and only then the
    // real handling.
    auto handOver = [this, guarded, entry, script]() {
        if (!guarded) {
            return;
        }
        if (script && script->dropConnection) {
            guarded->abort();
            return;
        }
        if (script && script->neverAnswer) {
            return;
        }
        if (script && script->statusCode) {
            QByteArray out = "HTTP/1.1 " + QByteArray::number(*script->statusCode) + ' ' +
                             practiceReasonPhrase(*script->statusCode) + "\r\n";
            out += "Content-Type: " + script->contentType + "\r\n";
            out += "Content-Length: " + QByteArray::number(script->body.size()) + "\r\n";
            out += "Connection: close\r\n\r\n" + script->body;
            guarded->write(out);
            guarded->disconnectFromHost();
            markAnswered(entry, *script->statusCode);
            return;
        }
        if (entry.route != routeWebSocket()) {
            guarded->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: "
                           "close\r\n\r\n");
            guarded->disconnectFromHost();
            markAnswered(entry, 404);
            return;
        }
        // Noted before the handshake, which the WebSocket server performs itself; onNewWebSocket
        // runs once it has succeeded.
        markAnswered(entry, 101);
        m_webSocketServer->handleConnection(guarded);
    };
    if (script && script->delayMs > 0) {
        QTimer::singleShot(script->delayMs, this, handOver);
    } else {
        handOver();
    }
}

void FakePracticeServer::onNewWebSocket()
{
    while (m_webSocketServer->hasPendingConnections()) {
        QWebSocket* socket = m_webSocketServer->nextPendingConnection();
        // The new parent puts the socket among the children that the destructor deletes first.
        socket->setParent(this);
        const QUrlQuery query(socket->requestUrl());
        const QString userId = query.queryItemValue(QStringLiteral("userId"), QUrl::FullyDecoded);
        // The user id comes from the query and is not compared with m_state, so an unknown user
        // can connect, and one user can have several sockets. The entry is added before the
        // signal, so a slot can push to it right away.
        m_webSockets.append({userId, QPointer<QWebSocket>(socket)});
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& text) { onWebSocketMessage(socket, text); });
        connect(socket, &QWebSocket::disconnected, this,
                [this, socket]() { onWebSocketGone(socket); });
        Q_EMIT webSocketConnected(userId);
    }
}

void FakePracticeServer::onWebSocketMessage(QWebSocket* socket, const QString& text)
{
    QString userId;
    for (const auto& [owner, known] : m_webSockets) {
        if (known == socket) {
            userId = owner;
        }
    }
    m_receivedFrames.append(PracticeWebSocketFrame{userId, text, QDateTime::currentDateTimeUtc()});
    Q_EMIT frameReceived(userId, text);
    // Text that is not a JSON object gives an empty object, so it is logged but gets no reply.
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    if (frame.value(QStringLiteral("type")).toString() == QLatin1String("ping") && m_answerPings) {
        const QVariantMap pong{{QStringLiteral("type"), QStringLiteral("pong")},
                               {QStringLiteral("timestamp"),
                                PracticeServerState::isoDate(QDateTime::currentDateTimeUtc())}};
        // Goes only to the socket that asked and is not added to m_pushedFrames.
        socket->sendTextMessage(QString::fromUtf8(compactJson(pong)));
    }
}

void FakePracticeServer::onWebSocketGone(QWebSocket* socket)
{
    QString userId;
    for (qsizetype i = 0; i < m_webSockets.size(); ++i) {
        // Also clears entries whose socket was destroyed earlier. The index steps back after a
        // removal, since the next entry has moved into its place.
        if (m_webSockets.at(i).second == socket || !m_webSockets.at(i).second) {
            if (m_webSockets.at(i).second == socket) {
                userId = m_webSockets.at(i).first;
            }
            m_webSockets.removeAt(i);
            --i;
        }
    }
    // Deferred, because this runs inside a signal that the socket itself is emitting.
    socket->deleteLater();
    Q_EMIT webSocketDisconnected(userId);
}

} // namespace orvanta::testing
