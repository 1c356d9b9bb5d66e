/*
 * Answers, from memory on a local HTTP port, the sign-in, token, document commit, storage and
 * function requests of a cloud client. Each request is recorded, then dispatch() picks a handler
 * by path, and the Reply it returns is sent at once or after a set delay. Sign-ins and refreshes
 * put ID tokens into a table that lookup and document commits check later, so these handlers
 * depend on each other through it. Tests script failures and answers beforehand and read the
 * recorded requests, documents and calls afterwards. With a state file set, accounts and tokens
 * are carried over to a later instance.
 */
#include "testing/cloud/fake_cloud.h"

#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace orvanta::testing {

namespace {

// Ignores letter case, as HTTP header names do, and gives the first match. An absent header and
// one with an empty value both come back empty.
QByteArray findHeader(const FakeHeaders& headers, const QByteArray& name)
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return header.second;
        }
    }
    return {};
}

// Gives an invalid QVariant for a body that is not JSON. Its toMap() is an empty map, so the
// handlers treat a broken body as one whose fields are all missing.
QVariant parseJson(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        return {};
    }
    return document.toVariant();
}

// Names the method as text for the records and for the comparisons in dispatch(). A method without
// a case of its own, such as HEAD, becomes "OTHER".
QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    default:
        return QStringLiteral("OTHER");
    }
}

// Converts to UTC first so that the text ends in "Z" whatever zone the given time is in.
QString rfc3339(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// The database's JSON form of a value, decoded. Invalid when the form is unknown.
QVariant decodeValue(const QVariantMap& value, bool* ok)
{
    // A null is returned as a valid QVariant holding nullptr, which keeps it apart from the
    // invalid one returned for an unknown form.
    if (value.contains(QStringLiteral("nullValue"))) {
        return QVariant::fromValue(nullptr);
    }
    if (value.contains(QStringLiteral("booleanValue"))) {
        return value.value(QStringLiteral("booleanValue")).toBool();
    }
    if (value.contains(QStringLiteral("integerValue"))) {
        // Goes through text because this JSON form carries 64-bit integers as strings, such as
        // "42"; a double would lose digits beyond 2^53.
        return value.value(QStringLiteral("integerValue")).toString().toLongLong();
    }
    if (value.contains(QStringLiteral("doubleValue"))) {
        return value.value(QStringLiteral("doubleValue")).toDouble();
    }
    if (value.contains(QStringLiteral("stringValue"))) {
        return value.value(QStringLiteral("stringValue")).toString();
    }
    if (value.contains(QStringLiteral("bytesValue"))) {
        return QByteArray::fromBase64(value.value(QStringLiteral("bytesValue")).toByteArray());
    }
    if (value.contains(QStringLiteral("timestampValue"))) {
        QDateTime time = QDateTime::fromString(
            value.value(QStringLiteral("timestampValue")).toString(), Qt::ISODateWithMs);
        // A bad time clears ok but does not stop the decoding; the caller checks the flag once at
        // the end.
        if (!time.isValid()) {
            *ok = false;
        }
        return time.toUTC();
    }
    if (value.contains(QStringLiteral("mapValue"))) {
        const QVariantMap fields =
            value.value(QStringLiteral("mapValue")).toMap().value(QStringLiteral("fields")).toMap();
        QVariantMap decoded;
        // Nested values share the same ok flag, which is only ever cleared here and never set to
        // true. One bad value at any depth therefore marks the whole field as bad, and the caller
        // must start with true.
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
            decoded.insert(it.key(), decodeValue(it.value().toMap(), ok));
        }
        return decoded;
    }
    if (value.contains(QStringLiteral("arrayValue"))) {
        QVariantList decoded;
        const QVariantList values = value.value(QStringLiteral("arrayValue"))
                                        .toMap()
                                        .value(QStringLiteral("values"))
                                        .toList();
        // Keeps the order of the items. An array without "values" gives an empty list, not an
        // error.
        for (const QVariant& item : values) {
            decoded.append(decodeValue(item.toMap(), ok));
        }
        return decoded;
    }
    *ok = false;
    // Reached when none of the known keys is present, which includes an empty map or a value that
    // was not a JSON object.
    return {};
}

// "a.b", "a.`x y`" -> ["a", "b"], ["a", "x y"].
QStringList splitFieldPath(const QString& path)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (quoted) {
            // Inside backquotes a backslash makes the next character literal: `a\`b` gives the
            // single part a`b. The index is advanced here so that the escaped character is not
            // looked at again.
            if (c == QLatin1Char('\\') && i + 1 < path.size()) {
                current.append(path.at(++i));
            } else if (c == QLatin1Char('`')) {
                quoted = false;
            } else {
                current.append(c);
            }
        } else if (c == QLatin1Char('`')) {
            // The quote itself is dropped, and dots up to the closing one belong to the name:
            // a.`b.c` gives "a" and "b.c".
            quoted = true;
        } else if (c == QLatin1Char('.')) {
            parts.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    // The last part has no dot after it, so it is added here. The result thus has at least one
    // part, even for an empty path, and setAtPath() relies on that.
    parts.append(current);
    return parts;
}

// Walks down one path part per call, creating maps as needed. With path ["a", "b"], the map {a:
// {x: 1}} becomes {a: {x: 1, b: value}}. The path must not be empty, as its first part is taken
// without a check.
void setAtPath(QVariantMap& map, QStringList path, const QVariant& value)
{
    const QString head = path.takeFirst();
    if (path.isEmpty()) {
        map.insert(head, value);
        return;
    }
    // This is a copy, so the changed inner map has to be inserted again below. A missing entry, or
    // one that is not a map, starts as an empty map and is replaced.
    QVariantMap inner = map.value(head).toMap();
    setAtPath(inner, path, value);
    map.insert(head, inner);
}

} // namespace

QByteArray FakeCloudRequest::header(const QByteArray& name) const
{
    return findHeader(headers, name);
}

// Parses the body anew on each call; invalid when the body is not JSON.
QVariant FakeCloudRequest::json() const
{
    return parseJson(body);
}

QByteArray FakeCloudFunctionCall::header(const QByteArray& name) const
{
    return findHeader(headers, name);
}

QVariant FakeCloudFunctionCall::json() const
{
    return parseJson(body);
}

// Only stores the names requests are checked against; nothing listens before start().
FakeCloud::FakeCloud(QString apiKey, QString projectId, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_apiKey(std::move(apiKey))
    , m_projectId(std::move(projectId))
{}

FakeCloud::~FakeCloud() = default;

// Port 0 lets the system choose a free port. listen() gives the port it bound, or 0 on failure,
// which is why the result doubles as the success flag.
bool FakeCloud::start(quint16 port)
{
    m_port = listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

// Closes the listening sockets only. The port stays remembered, so baseUrl() still gives the old
// address and a test can try a server that has gone away.
void FakeCloud::stop()
{
    for (QTcpServer* server : servers()) {
        server->close();
    }
}

// Meaningful only after a successful start(), which sets the port.
QString FakeCloud::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

// The uid identifies an account: adding one with a known uid replaces the entry in place, for
// instance to change its password, and a new uid is appended.
void FakeCloud::addAccount(const FakeCloudAccount& account)
{
    for (auto& known : m_accounts) {
        if (known.uid == account.uid) {
            known = account;
            saveState();
            return;
        }
    }
    m_accounts.append(account);
    saveState();
}

namespace {
// Copies the hash into the map type that QJsonDocument can write as an object.
QVariantMap tokenMap(const QHash<QString, QString>& tokens)
{
    QVariantMap map;
    for (auto it = tokens.constBegin(); it != tokens.constEnd(); ++it) {
        map.insert(it.key(), it.value());
    }
    return map;
}
} // namespace

// Merges the file into what is in memory and writes the result back, so the file exists afterwards
// even if it did not before. On a clash the file wins. Returns false, leaving the accounts and
// tokens in memory as they were, when an existing file cannot be opened.
bool FakeCloud::setStateFile(const QString& path)
{
    m_stateFile = path;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QVariantMap state = QJsonDocument::fromJson(file.readAll()).toVariant().toMap();
        for (const QVariant& entry : state.value(QStringLiteral("accounts")).toList()) {
            const QVariantMap account = entry.toMap();
            FakeCloudAccount loaded{account.value(QStringLiteral("email")).toString(),
                                    account.value(QStringLiteral("password")).toString(),
                                    account.value(QStringLiteral("uid")).toString(),
                                    account.value(QStringLiteral("disabled")).toBool()};
            bool known = false;
            for (auto& existing : m_accounts) {
                // Matched by uid as in addAccount(), but without saving: a save at this point
                // would overwrite the file before its tokens have been read.
                if (existing.uid == loaded.uid) {
                    existing = loaded;
                    known = true;
                }
            }
            if (!known) {
                m_accounts.append(loaded);
            }
        }
        // Adds to the table instead of replacing it, so tokens already in memory remain; a token
        // known to both takes the file's uid.
        const auto readTokens = [&state](const char* key, auto& into) {
            const QVariantMap tokens = state.value(QString::fromLatin1(key)).toMap();
            for (auto it = tokens.constBegin(); it != tokens.constEnd(); ++it) {
                into.insert(it.key(), it.value().toString());
            }
        };
        readTokens("idTokens", m_idTokens);
        readTokens("refreshTokens", m_refreshTokens);
        readTokens("customTokens", m_customTokens);
        // Takes the larger serial so that new tokens do not repeat old ones. With 3 in memory and
        // 7 in the file it becomes 7, and the next token issued ends in 8.
        m_tokenSerial = std::max(m_tokenSerial, state.value(QStringLiteral("serial")).toInt());
    }
    saveState();
    return true;
}

// Writes the whole state each time; without a state file it does nothing, so callers need not
// check.
void FakeCloud::saveState() const
{
    if (m_stateFile.isEmpty()) {
        return;
    }
    QVariantList accounts;
    for (const auto& account : m_accounts) {
        accounts.append(QVariantMap{{QStringLiteral("email"), account.email},
                                    {QStringLiteral("password"), account.password},
                                    {QStringLiteral("uid"), account.uid},
                                    {QStringLiteral("disabled"), account.disabled}});
    }
    QVariantMap refreshTokens;
    for (auto it = m_refreshTokens.constBegin(); it != m_refreshTokens.constEnd(); ++it) {
        refreshTokens.insert(it.key(), it.value());
    }
    const QVariantMap state{{QStringLiteral("accounts"), accounts},
                            {QStringLiteral("idTokens"), tokenMap(m_idTokens)},
                            {QStringLiteral("refreshTokens"), refreshTokens},
                            {QStringLiteral("customTokens"), tokenMap(m_customTokens)},
                            {QStringLiteral("serial"), m_tokenSerial}};
    // QSaveFile writes to a temporary file and replaces the real one on commit(), so a reader does
    // not meet a half-written state.
    QSaveFile file(m_stateFile);
    if (file.open(QIODevice::WriteOnly)) {
        // Set before the content is written, because the file holds passwords and tokens in plain
        // text.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(QJsonDocument::fromVariant(state).toJson());
        file.commit();
    }
}

// A handler takes precedence over a response set for the same name with setFunctionResponse(), and
// runs anew for each call.
void FakeCloud::setFunctionHandler(const QString& name, FunctionHandler handler)
{
    m_functionHandlers.insert(name, std::move(handler));
}

void FakeCloud::setStorageObject(const QString& bucket, const QString& objectPath,
                                 const QByteArray& bytes, const QByteArray& contentType)
{
    // The key must have the same shape as the one dispatch() builds from the request path: bucket
    // "b" and object "img/a.png" give "b/img/a.png".
    m_storageObjects.insert(bucket + QLatin1Char('/') + objectPath,
                            FunctionScript{200, bytes, contentType});
}

// Takes effect at the next sign-in, lookup or refresh. Document commits look only at the ID token
// table, so a token issued earlier still works there. An unknown uid changes nothing.
void FakeCloud::setAccountDisabled(const QString& uid, bool disabled)
{
    for (auto& account : m_accounts) {
        if (account.uid == uid) {
            account.disabled = disabled;
        }
    }
}

// The uid needs no account: signInWithCustomToken() then reports a new user.
void FakeCloud::addCustomToken(const QString& token, const QString& uid)
{
    m_customTokens.insert(token, uid);
    saveState();
}

// Marks the uid and not single tokens, so refresh() refuses whichever refresh token belongs to it.
// ID tokens already issued are not affected.
void FakeCloud::revokeRefreshTokens(const QString& uid)
{
    m_revokedUids.insert(uid);
}

// The failure applies to each commit that passes the database and authorization checks, until it
// is changed; status 0 turns it off.
void FakeCloud::setDocumentFailure(int status, const QString& message)
{
    m_documentFailureStatus = status;
    m_documentFailureMessage = message;
}

// Lists the accepted writes in the order they were committed. A document written twice appears
// twice, as a commit appends and does not replace. An empty collection name selects all.
QList<FakeCloudDocument> FakeCloud::documents(const QString& collection) const
{
    QList<FakeCloudDocument> result;
    for (const auto& document : m_documents) {
        if (collection.isEmpty() || document.collection == collection) {
            result.append(document);
        }
    }
    return result;
}

// The response is kept and given for each call until another is set for the same name.
void FakeCloud::setFunctionResponse(const QString& name, int status, const QByteArray& body,
                                    const QByteArray& contentType)
{
    m_functions.insert(name, FunctionScript{status, body, contentType});
}

// An empty name selects the calls of all functions, in the order they arrived.
QList<FakeCloudFunctionCall> FakeCloud::functionCalls(const QString& name) const
{
    QList<FakeCloudFunctionCall> result;
    for (const auto& call : m_functionCalls) {
        if (name.isEmpty() || call.name == name) {
            result.append(call);
        }
    }
    return result;
}

// Compares only the end of the path, without the query: ":lookup" counts requests to
// "/v1/accounts:lookup". An empty suffix counts every request.
int FakeCloud::requestCount(const QString& pathSuffix) const
{
    int count = 0;
    for (const auto& request : m_requests) {
        if (request.path.endsWith(pathSuffix)) {
            ++count;
        }
    }
    return count;
}

// Forgets what was received but keeps accounts, tokens, scripted answers and delays. The documents
// also serve the "must not exist" check in commit(), so their names can be created again
// afterwards.
void FakeCloud::clearRecords()
{
    m_requests.clear();
    m_documents.clear();
    m_functionCalls.clear();
    m_refreshCount = 0;
}

// Takes every request itself, whatever its path; unknown paths get their 404 from dispatch(). The
// requestReceived signal comes after the answer has been handed over, so a test waiting for it
// finds the records complete.
bool FakeCloud::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    FakeCloudRequest recorded;
    recorded.method = methodName(request.method());
    // Fully decoded, so a storage object sent as "img%2Fa.png" is seen as "img/a.png", the form
    // setStorageObject() is given.
    recorded.path = request.url().path(QUrl::FullyDecoded);
    recorded.query = request.query();
    recorded.headers = request.headers();
    recorded.body = request.body();
    // Recorded before dispatching, so refused requests are counted too.
    m_requests.append(recorded);

    // The work is done here even when the answer is delayed: tokens are issued and documents
    // stored at once, and only the sending waits.
    const Reply reply = dispatch(recorded);
    if (const int delayMs = answerDelayMs(recorded.path); delayMs > 0) {
        // Written by hand: a responder must not outlive the request it was made for.
        QPointer<QTcpSocket> guard(socket);
        // With this object as context, the timer does not fire once the fake is destroyed. The
        // socket may go earlier, when the client hangs up, hence the guarded pointer and the check
        // of its state.
        QTimer::singleShot(delayMs, this, [this, guard, reply, path = recorded.path]() {
            if (guard && guard->state() == QAbstractSocket::ConnectedState) {
                // The connection stays open after the answer, so Content-Length, counted in bytes,
                // is what tells the client where the body ends.
                guard->write("HTTP/1.1 " + QByteArray::number(reply.status) +
                             (reply.status < 400 ? " OK" : " Error") +
                             "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: " +
                             QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body);
            }
            // Sent even if the client has gone, so a test waiting for the delayed request is not
            // left waiting.
            Q_EMIT requestReceived(path);
        });
        return true;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(reply.body, {{"Content-Type", reply.contentType}},
                    static_cast<QHttpServerResponder::StatusCode>(reply.status));
    Q_EMIT requestReceived(recorded.path);
    return true;
}

// A delay of zero or less removes the entry for exactly this suffix; other suffixes that match the
// same path keep theirs.
void FakeCloud::setAnswerDelayMs(const QString& pathSuffix, int delayMs)
{
    if (delayMs > 0) {
        m_answerDelaysMs.insert(pathSuffix, delayMs);
    } else {
        m_answerDelaysMs.remove(pathSuffix);
    }
}

// When several suffixes match, the longest delay counts: with ":lookup" at 100 and "lookup" at
// 300, a lookup waits 300 ms. No match gives 0, which means answer at once.
int FakeCloud::answerDelayMs(const QString& path) const
{
    int delayMs = 0;
    for (auto it = m_answerDelaysMs.cbegin(); it != m_answerDelaysMs.cend(); ++it) {
        if (path.endsWith(it.key())) {
            delayMs = std::max(delayMs, it.value());
        }
    }
    return delayMs;
}

// The base class calls this for requests that handleRequest() declines by returning false.
void FakeCloud::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(QHttpServerResponder::StatusCode::NotFound);
}

// The value must be a map or a list, the only forms QJsonDocument takes at the top level. The
// content type stays at the default of Reply.
FakeCloud::Reply FakeCloud::json(int status, const QVariant& value)
{
    Reply reply;
    reply.status = status;
    reply.body = QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
    return reply;
}

// Puts the HTTP status in the body as well, as "code", and repeats the message in the "errors"
// list, so a client may read either place. The "status" word is left out when none is given, as
// for the sign-in errors.
FakeCloud::Reply FakeCloud::error(int status, const QString& message, const QString& grpcStatus)
{
    QVariantMap detail;
    detail.insert(QStringLiteral("message"), message);
    detail.insert(QStringLiteral("domain"), QStringLiteral("global"));
    detail.insert(QStringLiteral("reason"), QStringLiteral("invalid"));
    QVariantMap inner;
    inner.insert(QStringLiteral("code"), status);
    inner.insert(QStringLiteral("message"), message);
    inner.insert(QStringLiteral("errors"), QVariantList{detail});
    if (!grpcStatus.isEmpty()) {
        inner.insert(QStringLiteral("status"), grpcStatus);
    }
    QVariantMap body;
    body.insert(QStringLiteral("error"), inner);
    return json(status, body);
}

// Chooses the handler by path alone, after the checks common to the identity and document
// services. Storage and function requests pass without an API key.
FakeCloud::Reply FakeCloud::dispatch(const FakeCloudRequest& request)
{
    const QString& path = request.path;
    // The last prefix takes in the document commits, so they need the key and POST as well.
    const bool isIdentity = path.startsWith(QLatin1String("/v1/accounts:")) ||
                            path == QLatin1String("/v1/token") ||
                            path.startsWith(QLatin1String("/v1/projects/"));
    // The key is checked before the method: a GET with a wrong key gets 400, and one with the
    // right key gets 405.
    if (isIdentity && request.query.queryItemValue(QStringLiteral("key")) != m_apiKey) {
        return error(400, QStringLiteral("API key not valid. Please pass a valid API key."),
                     QStringLiteral("INVALID_ARGUMENT"));
    }
    if (isIdentity && request.method != QLatin1String("POST")) {
        return error(405, QStringLiteral("Method not allowed"));
    }
    if (path == QLatin1String("/v1/accounts:signInWithPassword")) {
        return signInWithPassword(request);
    }
    if (path == QLatin1String("/v1/accounts:signInWithCustomToken")) {
        return signInWithCustomToken(request);
    }
    if (path == QLatin1String("/v1/accounts:lookup")) {
        return lookup(request);
    }
    if (path == QLatin1String("/v1/token")) {
        return refresh(request);
    }
    // Captures the database name without "/documents:commit", for commit() to compare with its own
    // project. Static, so the pattern is built once.
    static const QRegularExpression commitPath(
        QStringLiteral("^/v1/(projects/[^/]+/databases/[^/]+)/documents:commit$"));
    const QRegularExpressionMatch commitMatch = commitPath.match(path);
    if (commitMatch.hasMatch()) {
        return commit(request, commitMatch.captured(1));
    }
    // The bucket ends at the first slash after "/b/", while the object name may contain slashes
    // itself, since the path has been decoded.
    static const QRegularExpression storagePath(QStringLiteral("^/v0/b/([^/]+)/o/(.+)$"));
    const QRegularExpressionMatch storageMatch = storagePath.match(path);
    if (storageMatch.hasMatch() && request.method == QLatin1String("GET")) {
        const auto found = m_storageObjects.constFind(storageMatch.captured(1) + QLatin1Char('/') +
                                                      storageMatch.captured(2));
        if (found == m_storageObjects.constEnd()) {
            return error(404, QStringLiteral("Not found"), QStringLiteral("NOT_FOUND"));
        }
        return Reply{found->status, found->body, found->contentType};
    }
    // A function is a single path segment of letters, digits, "_" and "-". It is tried last, and a
    // path with a second slash or a dot falls through to the 404 below.
    static const QRegularExpression functionPath(QStringLiteral("^/([A-Za-z0-9_-]+)$"));
    const QRegularExpressionMatch functionMatch = functionPath.match(path);
    if (functionMatch.hasMatch()) {
        return function(request, functionMatch.captured(1));
    }
    return error(404, QStringLiteral("Not found"), QStringLiteral("NOT_FOUND"));
}

// Issues an ID token and a refresh token under one new serial number, so two sign-ins of the same
// user get different tokens: after serial 4, uid "u1" gets "fake-id-token-u1-5" and
// "fake-refresh-token-u1-5". Both are entered in the tables and saved before the client sees them.
QVariantMap FakeCloud::issueTokens(const QString& uid)
{
    ++m_tokenSerial;
    const QString idToken = QStringLiteral("fake-id-token-%1-%2").arg(uid).arg(m_tokenSerial);
    const QString refreshToken =
        QStringLiteral("fake-refresh-token-%1-%2").arg(uid).arg(m_tokenSerial);
    m_idTokens.insert(idToken, uid);
    m_issuedIdTokens.append(idToken);
    m_refreshTokens.insert(refreshToken, uid);
    saveState();
    QVariantMap tokens;
    tokens.insert(QStringLiteral("idToken"), idToken);
    tokens.insert(QStringLiteral("refreshToken"), refreshToken);
    // The lifetime is sent as text, as the real service does. The fake itself does not expire
    // tokens by time.
    tokens.insert(QStringLiteral("expiresIn"), QString::number(m_tokenLifetimeSeconds));
    return tokens;
}

// The pointer leads into the account list, so it must not be kept across a change to that list.
// Null when the uid has no account.
const FakeCloudAccount* FakeCloud::accountByUid(const QString& uid) const
{
    for (const auto& account : m_accounts) {
        if (account.uid == uid) {
            return &account;
        }
    }
    return nullptr;
}

FakeCloud::Reply FakeCloud::signInWithPassword(const FakeCloudRequest& request)
{
    // A scripted failure is used up by the first sign-in of either kind and comes before any check
    // of the request; the next sign-in is handled normally.
    if (!m_nextSignInFailure.isEmpty()) {
        const QString message = m_nextSignInFailure;
        m_nextSignInFailure.clear();
        return error(400, message);
    }
    const QVariantMap body = request.json().toMap();
    const QString email = body.value(QStringLiteral("email")).toString();
    const QString password = body.value(QStringLiteral("password")).toString();
    // Only a rough check: one "@" with text on both sides and no spaces. "a@b" passes, "a@b@c"
    // does not.
    static const QRegularExpression emailPattern(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    if (!emailPattern.match(email).hasMatch()) {
        return error(400, QStringLiteral("INVALID_EMAIL"));
    }
    if (password.isEmpty()) {
        return error(400, QStringLiteral("MISSING_PASSWORD"));
    }
    const FakeCloudAccount* found = nullptr;
    for (const auto& account : m_accounts) {
        // Addresses match regardless of letter case, so "Ann@x" signs in to "ann@x"; the answer
        // carries the address as stored.
        if (account.email.compare(email, Qt::CaseInsensitive) == 0) {
            found = &account;
        }
    }
    if (!found) {
        // With enumeration protection on, an unknown address and a wrong password get the same
        // message, so a client cannot tell them apart; with it off each has its own.
        return error(400, m_enumerationProtection ? QStringLiteral("INVALID_LOGIN_CREDENTIALS")
                                                  : QStringLiteral("EMAIL_NOT_FOUND"));
    }
    if (found->password != password) {
        return error(400, m_enumerationProtection ? QStringLiteral("INVALID_LOGIN_CREDENTIALS")
                                                  : QStringLiteral("INVALID_PASSWORD"));
    }
    // Checked after the password, so a disabled account is reported as such only to a caller who
    // knows its password.
    if (found->disabled) {
        return error(400, QStringLiteral("USER_DISABLED"));
    }
    QVariantMap answer = issueTokens(found->uid);
    answer.insert(QStringLiteral("kind"), QStringLiteral("identitytoolkit#VerifyPasswordResponse"));
    answer.insert(QStringLiteral("localId"), found->uid);
    answer.insert(QStringLiteral("email"), found->email);
    answer.insert(QStringLiteral("displayName"), QString());
    answer.insert(QStringLiteral("registered"), true);
    return json(200, answer);
}

// Exchanges a custom token for a pair of ordinary tokens. The custom token stays in its table and
// can be used again.
FakeCloud::Reply FakeCloud::signInWithCustomToken(const FakeCloudRequest& request)
{
    if (!m_nextSignInFailure.isEmpty()) {
        const QString message = m_nextSignInFailure;
        m_nextSignInFailure.clear();
        return error(400, message);
    }
    const QString token = request.json().toMap().value(QStringLiteral("token")).toString();
    QString uid = m_customTokens.value(token);
    // A second source, used only when the option is on: an ID token this fake has issued signs in
    // the same user again.
    if (uid.isEmpty() && m_acceptIdTokensAsCustomTokens) {
        uid = m_idTokens.value(token);
    }
    if (uid.isEmpty()) {
        return error(400, QStringLiteral("INVALID_CUSTOM_TOKEN"));
    }
    const FakeCloudAccount* account = accountByUid(uid);
    if (account && account->disabled) {
        return error(400, QStringLiteral("USER_DISABLED"));
    }
    // A uid without an account is signed in too and reported as a new user, but no account is
    // added for it.
    QVariantMap answer = issueTokens(uid);
    answer.insert(QStringLiteral("kind"),
                  QStringLiteral("identitytoolkit#VerifyCustomTokenResponse"));
    answer.insert(QStringLiteral("isNewUser"), account == nullptr);
    return json(200, answer);
}

// Finds the user from the ID token alone. Tokens are not removed when newer ones are issued, so an
// older one still works here.
FakeCloud::Reply FakeCloud::lookup(const FakeCloudRequest& request)
{
    const QString idToken = request.json().toMap().value(QStringLiteral("idToken")).toString();
    const QString uid = m_idTokens.value(idToken);
    if (uid.isEmpty()) {
        return error(400, QStringLiteral("INVALID_ID_TOKEN"));
    }
    QVariantMap user;
    user.insert(QStringLiteral("localId"), uid);
    // A user known only through a custom token has no account and is answered with the uid alone.
    if (const FakeCloudAccount* account = accountByUid(uid)) {
        if (account->disabled) {
            return error(400, QStringLiteral("USER_DISABLED"));
        }
        user.insert(QStringLiteral("email"), account->email);
        user.insert(QStringLiteral("disabled"), account->disabled);
    }
    QVariantMap answer;
    answer.insert(QStringLiteral("kind"), QStringLiteral("identitytoolkit#GetAccountInfoResponse"));
    answer.insert(QStringLiteral("users"), QVariantList{user});
    return json(200, answer);
}

// Trades a refresh token for a new ID token. The refresh token is not renewed: the same one is
// sent back and remains valid. Only successful refreshes are counted.
FakeCloud::Reply FakeCloud::refresh(const FakeCloudRequest& request)
{
    // This request is form-encoded, unlike the JSON bodies of the other identity calls.
    const QUrlQuery form(QString::fromUtf8(request.body));
    if (form.queryItemValue(QStringLiteral("grant_type")) != QLatin1String("refresh_token")) {
        return error(400, QStringLiteral("INVALID_GRANT_TYPE"));
    }
    // Decoded fully, so that a token with percent-encoded characters equals the key in the table.
    const QString refreshToken =
        form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded);
    const QString uid = m_refreshTokens.value(refreshToken);
    if (uid.isEmpty()) {
        return error(400, QStringLiteral("INVALID_REFRESH_TOKEN"));
    }
    if (m_revokedUids.contains(uid)) {
        return error(400, QStringLiteral("TOKEN_EXPIRED"));
    }
    if (const FakeCloudAccount* account = accountByUid(uid); account && account->disabled) {
        return error(400, QStringLiteral("USER_DISABLED"));
    }
    ++m_refreshCount;
    ++m_tokenSerial;
    const QString idToken = QStringLiteral("fake-id-token-%1-%2").arg(uid).arg(m_tokenSerial);
    m_idTokens.insert(idToken, uid);
    saveState();
    m_issuedIdTokens.append(idToken);
    QVariantMap answer;
    // The same token goes out under two names, so a client may read either one.
    answer.insert(QStringLiteral("access_token"), idToken);
    answer.insert(QStringLiteral("expires_in"), QString::number(m_tokenLifetimeSeconds));
    answer.insert(QStringLiteral("token_type"), QStringLiteral("Bearer"));
    answer.insert(QStringLiteral("refresh_token"), refreshToken);
    answer.insert(QStringLiteral("id_token"), idToken);
    answer.insert(QStringLiteral("user_id"), uid);
    answer.insert(QStringLiteral("project_id"), m_projectId);
    return json(200, answer);
}

// Checks the whole request before storing anything. A document is kept with the authorization
// header it came with, so a test can see who wrote it.
FakeCloud::Reply FakeCloud::commit(const FakeCloudRequest& request, const QString& database)
{
    if (database != QStringLiteral("projects/%1/databases/(default)").arg(m_projectId)) {
        return error(404, QStringLiteral("The database does not exist."),
                     QStringLiteral("NOT_FOUND"));
    }
    const QByteArray authorization = request.header("Authorization");
    if (m_requireAuthForDocuments) {
        // No header at all gives 403, as for a caller without rights; a header with a wrong scheme
        // or an unknown token gives 401.
        if (authorization.isEmpty()) {
            return error(403, QStringLiteral("Missing or insufficient permissions."),
                         QStringLiteral("PERMISSION_DENIED"));
        }
        // Takes everything after the first space: "Bearer abc" gives "abc".
        const QString token = QString::fromUtf8(authorization).section(QLatin1Char(' '), 1);
        if (!authorization.startsWith("Bearer ") || !m_idTokens.contains(token)) {
            return error(401, QStringLiteral("Request had invalid authentication credentials."),
                         QStringLiteral("UNAUTHENTICATED"));
        }
    }
    if (m_documentFailureStatus != 0) {
        return error(m_documentFailureStatus, m_documentFailureMessage);
    }

    const QVariantList writes = request.json().toMap().value(QStringLiteral("writes")).toList();
    if (writes.isEmpty()) {
        return error(400, QStringLiteral("No writes"), QStringLiteral("INVALID_ARGUMENT"));
    }
    // Read once, so server timestamps, update times and the commit time are equal throughout one
    // commit.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString prefix = database + QStringLiteral("/documents/");
    // Writes are collected here first and stored together after the loop. If the third of three
    // writes is refused, the first two leave no trace.
    QList<FakeCloudDocument> accepted;
    QVariantList results;
    for (const QVariant& writeValue : writes) {
        const QVariantMap write = writeValue.toMap();
        const QVariantMap update = write.value(QStringLiteral("update")).toMap();
        const QString name = update.value(QStringLiteral("name")).toString();
        if (!name.startsWith(prefix)) {
            return error(400, QStringLiteral("Bad document name"),
                         QStringLiteral("INVALID_ARGUMENT"));
        }
        // Only documents directly in a top-level collection are taken: "users/u1" has two parts,
        // while "users/u1/notes/n1" has four and is refused.
        const QStringList parts = name.mid(prefix.size()).split(QLatin1Char('/'));
        if (parts.size() != 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty()) {
            return error(400, QStringLiteral("Bad document name"),
                         QStringLiteral("INVALID_ARGUMENT"));
        }
        FakeCloudDocument document;
        document.collection = parts.at(0);
        document.id = parts.at(1);
        document.authorization = authorization;
        // Starts as true because decodeValue() only ever clears it.
        bool ok = true;
        const QVariantMap fields = update.value(QStringLiteral("fields")).toMap();
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
            document.fields.insert(it.key(), decodeValue(it.value().toMap(), &ok));
        }
        if (!ok) {
            return error(400, QStringLiteral("Bad value"), QStringLiteral("INVALID_ARGUMENT"));
        }
        QVariantList transformResults;
        for (const QVariant& transformValue :
             write.value(QStringLiteral("updateTransforms")).toList()) {
            const QVariantMap transform = transformValue.toMap();
            if (transform.value(QStringLiteral("setToServerValue")).toString() !=
                QLatin1String("REQUEST_TIME")) {
                return error(400, QStringLiteral("Unknown transform"),
                             QStringLiteral("INVALID_ARGUMENT"));
            }
            // Runs after the plain fields were decoded, so a server timestamp replaces a field
            // sent under the same path.
            setAtPath(document.fields,
                      splitFieldPath(transform.value(QStringLiteral("fieldPath")).toString()), now);
            QVariantMap result;
            result.insert(QStringLiteral("timestampValue"), rfc3339(now));
            transformResults.append(result);
        }
        // True only when the write says exists = false. A missing precondition reads as true
        // through the default and so allows a document that is already there.
        const bool mustNotExist = write.value(QStringLiteral("currentDocument"))
                                      .toMap()
                                      .value(QStringLiteral("exists"), true)
                                      .toBool() == false;
        for (const auto& existing : m_documents) {
            if (mustNotExist && existing.collection == document.collection &&
                existing.id == document.id) {
                return error(409, QStringLiteral("Document already exists: ") + name,
                             QStringLiteral("ALREADY_EXISTS"));
            }
        }
        // One result per write, in the same order, so the client can match them by position.
        accepted.append(document);
        QVariantMap result;
        result.insert(QStringLiteral("updateTime"), rfc3339(now));
        if (!transformResults.isEmpty()) {
            result.insert(QStringLiteral("transformResults"), transformResults);
        }
        results.append(result);
    }
    m_documents.append(accepted);
    QVariantMap answer;
    answer.insert(QStringLiteral("writeResults"), results);
    answer.insert(QStringLiteral("commitTime"), rfc3339(now));
    return json(200, answer);
}

// The call is recorded before an answer is looked up, so calls to functions without a script show
// up in functionCalls() as well.
FakeCloud::Reply FakeCloud::function(const FakeCloudRequest& request, const QString& name)
{
    FakeCloudFunctionCall call;
    call.name = name;
    call.method = request.method;
    call.headers = request.headers;
    call.body = request.body;
    m_functionCalls.append(call);

    // An empty handler is passed over, and the scripted response, if there is one, is used
    // instead.
    if (const auto handler = m_functionHandlers.constFind(name);
        handler != m_functionHandlers.constEnd() && *handler) {
        const auto [status, body] = (*handler)();
        return Reply{status, body, "application/json"};
    }
    const auto it = m_functions.constFind(name);
    // An unscripted function answers 404 in plain text, unlike the JSON errors elsewhere, so a
    // client also meets an error body it cannot parse.
    if (it == m_functions.constEnd()) {
        Reply reply;
        reply.status = 404;
        reply.body = "Function not found";
        reply.contentType = "text/plain";
        return reply;
    }
    Reply reply;
    reply.status = it->status;
    reply.body = it->body;
    reply.contentType = it->contentType;
    return reply;
}

} // namespace orvanta::testing
