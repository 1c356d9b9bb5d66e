/*
 * Signs users in over REST, keeps one Session in memory and mirrors it to the secure store. Both
 * sign-in methods build a Session from postIdentity answers and hand it to adopt, which writes the
 * store before it publishes the user; restoreSession goes the other way, from store to memory.
 * getIdToken serves the cached token or trades the refresh token for a new one. Since other calls
 * can run during a co_await, m_generation goes up on sign-in, sign-out and restore, and getIdToken
 * and restoreSession compare it afterwards to see whether their session is still the current one.
 */
#include "platform/cloud/cloud_auth.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_rest.h"
#include "platform/http/http_client.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace orvanta {

// The signed-in state, held in m_session and stored as JSON. expiresAtMs is a point in time on
// m_clock in milliseconds, not a duration, and projectId ties the tokens to the project that was
// configured at sign-in.
struct CloudAuth::Session {
    QString uid;
    std::optional<QString> email;
    QString idToken;
    QString refreshToken;
    qint64 expiresAtMs = 0;
    QString projectId;

    CloudUser user() const { return CloudUser{uid, email}; }

    QByteArray toJson() const
    {
        QJsonObject object;
        object.insert(QStringLiteral("uid"), uid);
        // A missing email is written as JSON null, which fromJson tells apart from text by
        // isString() and reads back as no email.
        object.insert(QStringLiteral("email"), email ? QJsonValue(*email) : QJsonValue());
        object.insert(QStringLiteral("idToken"), idToken);
        object.insert(QStringLiteral("refreshToken"), refreshToken);
        object.insert(QStringLiteral("expiresAtMs"), expiresAtMs);
        object.insert(QStringLiteral("projectId"), projectId);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }

    // Gives no session for broken JSON, a non-object, or an object without uid or refreshToken.
    // Other absent fields fall back to defaults: without expiresAtMs the expiry is 0, so
    // getIdToken treats the token as run out and fetches a new one.
    static std::optional<Session> fromJson(const QByteArray& json)
    {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            return std::nullopt;
        }
        const QJsonObject object = document.object();
        Session session;
        session.uid = object.value(QStringLiteral("uid")).toString();
        const QJsonValue email = object.value(QStringLiteral("email"));
        if (email.isString()) {
            session.email = email.toString();
        }
        session.idToken = object.value(QStringLiteral("idToken")).toString();
        session.refreshToken = object.value(QStringLiteral("refreshToken")).toString();
        session.expiresAtMs = object.value(QStringLiteral("expiresAtMs")).toInteger();
        session.projectId = object.value(QStringLiteral("projectId")).toString();
        if (session.uid.isEmpty() || session.refreshToken.isEmpty()) {
            return std::nullopt;
        }
        return session;
    }
};

namespace {

std::unique_ptr<CloudAuth>& instanceSlot()
{
    static std::unique_ptr<CloudAuth> auth;
    return auth;
}

const QString networkFailureMessage = QStringLiteral(
    "A network error (such as a time-out, an interrupted connection or an unreachable host) has "
    "occurred.");

// A failed identity request as a sign-in error. The request (password, tokens) stays behind.
CloudAuthException authFailure(const HttpException& error)
{
    if (!error.response() || error.response()->statusCode == 0) {
        return CloudAuthException(QStringLiteral("network-request-failed"), networkFailureMessage);
    }
    const HttpResponse& response = *error.response();
    // A body such as {"error": {"message": "INVALID_PASSWORD"}} goes through fromRestError and
    // becomes "wrong-password". toMap() on a value that is no map gives an empty map, so message
    // stays empty and the status alone is reported.
    const QVariantMap body = CloudRest::json(response).toMap();
    const QString message =
        body.value(QStringLiteral("error")).toMap().value(QStringLiteral("message")).toString();
    if (!message.isEmpty()) {
        return CloudAuthException::fromRestError(message);
    }
    return CloudAuthException(
        QStringLiteral("internal-error"),
        QStringLiteral("The sign-in service answered with status %1.").arg(response.statusCode));
}

CloudAuthException unreadableAnswer()
{
    return CloudAuthException(QStringLiteral("internal-error"),
                              QStringLiteral("The sign-in service gave an unreadable answer."));
}

qint64 seconds(const QVariant& value)
{
    // toString() lets the lifetime arrive as text or as a number. A missing or unparsable value
    // counts as 3600, one hour: "1800" gives 1800, "soon" gives 3600.
    bool ok = false;
    const qint64 parsed = value.toString().toLongLong(&ok);
    return ok ? parsed : 3600;
}

std::optional<QString> emailOf(const QVariantMap& map)
{
    const QString email = map.value(QStringLiteral("email")).toString();
    if (email.isEmpty()) {
        return std::nullopt;
    }
    return email;
}

} // namespace

CloudAuthException CloudAuthException::fromRestError(const QString& restMessage)
{
    const QString raw = restMessage.trimmed();
    // Splits "TOO_MANY_ATTEMPTS_TRY_LATER : Access disabled" into the code before " : " and the
    // detail after it, skipping the three separator characters; without a separator the whole text
    // is the code. A detail, when present, replaces the message text chosen below.
    const qsizetype separator = raw.indexOf(QLatin1String(" : "));
    const QString restCode = separator >= 0 ? raw.left(separator).trimmed() : raw;
    const QString detail = separator >= 0 ? raw.mid(separator + 3).trimmed() : QString();

    static const QRegularExpression codePattern(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    // Text that is not in the upper-case code form, such as a plain sentence, cannot be turned
    // into a short code, so it is passed on whole as the message of "internal-error".
    if (!codePattern.match(restCode).hasMatch()) {
        return CloudAuthException(QStringLiteral("internal-error"), raw);
    }

    struct Known {
        const char* rest;
        const char* code;
        const char* message;
    };
    static const Known known[] = {
        {"EMAIL_NOT_FOUND", "user-not-found", "There is no user with this e-mail address."},
        {"INVALID_PASSWORD", "wrong-password", "The password is wrong."},
        {"USER_DISABLED", "user-disabled", "The user account has been disabled."},
        {"INVALID_EMAIL", "invalid-email", "The e-mail address is badly formatted."},
        {"INVALID_LOGIN_CREDENTIALS", "invalid-credential",
         "The supplied credentials are wrong, malformed or have expired."},
    };
    for (const Known& entry : known) {
        if (restCode == QLatin1String(entry.rest)) {
            return CloudAuthException(QString::fromLatin1(entry.code),
                                      detail.isEmpty() ? QString::fromLatin1(entry.message)
                                                       : detail);
        }
    }
    // Codes outside the table are converted by spelling: TOO_MANY_ATTEMPTS_TRY_LATER becomes
    // "too-many-attempts-try-later", so a code the table does not list still gives a usable short
    // code.
    const QString code = restCode.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    return CloudAuthException(
        code, detail.isEmpty() ? QStringLiteral("The cloud refused the request (%1).").arg(restCode)
                               : detail);
}

CloudAuth* CloudAuth::instance()
{
    if (!instanceSlot()) {
        instanceSlot() = std::make_unique<CloudAuth>();
    }
    return instanceSlot().get();
}

void CloudAuth::resetForTesting()
{
    instanceSlot().reset();
}

CloudAuth::CloudAuth(QObject* parent)
    : QObject(parent)
    , m_clock(Clock::system())
{}

// Defined here, where Session is complete: the header only declares it, and deleting the object
// held by unique_ptr<Session> needs the full type.
CloudAuth::~CloudAuth() = default;

void CloudAuth::setClock(std::shared_ptr<Clock> clock)
{
    m_clock = clock ? std::move(clock) : Clock::system();
}

void CloudAuth::setSecureStore(std::shared_ptr<SecureStore> store)
{
    m_store = std::move(store);
}

std::shared_ptr<SecureStore> CloudAuth::store() const
{
    return m_store ? m_store : SecureStore::defaultStore();
}

std::optional<CloudUser> CloudAuth::currentUser() const
{
    if (!m_session) {
        return std::nullopt;
    }
    return m_session->user();
}

QCoro::Task<QVariantMap> CloudAuth::postIdentity(QString method, QVariantMap body)
{
    const CloudOptions options = CloudRest::requireConfigured("authHost");
    HttpClient client(CloudRest::clientOptions());
    HttpRequestOptions request;
    request.method = QStringLiteral("POST");
    request.path = CloudRest::join(options.authHost, QStringLiteral("/v1/") + method);
    request.queryParameters.append({QStringLiteral("key"), options.apiKey});
    request.headers.append({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
    request.data = body;
    request.responseType = HttpResponseType::Bytes;
    HttpResponse response;
    try {
        response = co_await client.request(std::move(request));
    } catch (const HttpException& error) {
        throw authFailure(error);
    }
    const QVariant answer = CloudRest::json(response);
    if (answer.typeId() != QMetaType::QVariantMap) {
        throw unreadableAnswer();
    }
    co_return answer.toMap();
}

QCoro::Task<CloudUser> CloudAuth::signInWithEmailAndPassword(QString email, QString password)
{
    QVariantMap body;
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("returnSecureToken"), true);
    const QVariantMap answer =
        co_await postIdentity(QStringLiteral("accounts:signInWithPassword"), body);

    Session session;
    session.uid = answer.value(QStringLiteral("localId")).toString();
    session.email = emailOf(answer);
    session.idToken = answer.value(QStringLiteral("idToken")).toString();
    session.refreshToken = answer.value(QStringLiteral("refreshToken")).toString();
    // expiresIn is a lifetime in seconds; it becomes a time on m_clock: at nowMs() 1,000,000 an
    // answer of "3600" gives 4,600,000.
    session.expiresAtMs =
        m_clock->nowMs() + seconds(answer.value(QStringLiteral("expiresIn"))) * 1000;
    if (session.uid.isEmpty() || session.idToken.isEmpty()) {
        throw unreadableAnswer();
    }
    co_return co_await adopt(std::move(session));
}

QCoro::Task<CloudUser> CloudAuth::signInWithCustomToken(QString token)
{
    QVariantMap body;
    body.insert(QStringLiteral("token"), token);
    body.insert(QStringLiteral("returnSecureToken"), true);
    const QVariantMap answer =
        co_await postIdentity(QStringLiteral("accounts:signInWithCustomToken"), body);

    Session session;
    session.idToken = answer.value(QStringLiteral("idToken")).toString();
    session.refreshToken = answer.value(QStringLiteral("refreshToken")).toString();
    // Taken before the lookup below, so the time that request takes does not lengthen the token's
    // computed life.
    session.expiresAtMs =
        m_clock->nowMs() + seconds(answer.value(QStringLiteral("expiresIn"))) * 1000;
    if (session.idToken.isEmpty()) {
        throw unreadableAnswer();
    }

    // The custom-token answer names no user: ask for the account behind the new token.
    QVariantMap lookup;
    lookup.insert(QStringLiteral("idToken"), session.idToken);
    const QVariantMap account = co_await postIdentity(QStringLiteral("accounts:lookup"), lookup);
    const QVariantList users = account.value(QStringLiteral("users")).toList();
    if (users.isEmpty()) {
        throw CloudAuthException(QStringLiteral("user-not-found"),
                                 QStringLiteral("The token names no user of this project."));
    }
    const QVariantMap user = users.first().toMap();
    session.uid = user.value(QStringLiteral("localId")).toString();
    session.email = emailOf(user);
    if (session.uid.isEmpty()) {
        throw unreadableAnswer();
    }
    co_return co_await adopt(std::move(session));
}

// Makes the session current. The store is written first, so when this throws "keychain-error" it
// has not touched m_session or m_generation, and no signal has gone out for the new user.
QCoro::Task<CloudUser> CloudAuth::adopt(Session session)
{
    session.projectId = CloudApp::options().projectId;
    QString failure;
    try {
        co_await persist(session);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty()) {
        throw CloudAuthException(
            QStringLiteral("keychain-error"),
            QStringLiteral("The signed-in user could not be kept in the secure credential "
                           "store: %1")
                .arg(failure));
    }
    const CloudUser user = session.user();
    m_session = std::make_unique<Session>(std::move(session));
    ++m_generation;
    Q_EMIT currentUserChanged();
    co_return user;
}

QCoro::Task<> CloudAuth::persist(Session session)
{
    co_await store()->write(QString::fromLatin1(sessionKey), QString::fromUtf8(session.toJson()));
}

QCoro::Task<std::optional<QString>> CloudAuth::getIdToken(bool forceRefresh)
{
    if (!m_session) {
        co_return std::nullopt;
    }
    // With the margin of 300,000 ms, a token expiring at 3,600,000 is handed out while nowMs() is
    // below 3,300,000; from that moment on it is refreshed.
    if (!forceRefresh && m_session->expiresAtMs - refreshMarginMs > m_clock->nowMs()) {
        // A copy: QCoro 0.8 moves from an lvalue of another type than the task's.
        co_return std::optional<QString>(m_session->idToken);
    }

    const CloudOptions options = CloudRest::requireConfigured("tokenHost");
    // Remembers whose tokens are being refreshed. A sign-out or new sign-in during the request
    // changes m_generation, and the answer must then not overwrite the new session.
    const quint64 generation = m_generation;
    HttpClient client(CloudRest::clientOptions());
    HttpRequestOptions request;
    request.method = QStringLiteral("POST");
    request.path = CloudRest::join(options.tokenHost, QStringLiteral("/v1/token"));
    request.queryParameters.append({QStringLiteral("key"), options.apiKey});
    request.headers.append(
        {QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")});
    // The body is form encoded, so the token is percent-encoded: a raw '+' would be read as a
    // space and '&' would end the field. "a+b" is sent as "a%2Bb".
    request.data = QByteArray("grant_type=refresh_token&refresh_token=") +
                   QUrl::toPercentEncoding(m_session->refreshToken);
    request.responseType = HttpResponseType::Bytes;
    HttpResponse response;
    try {
        response = co_await client.request(std::move(request));
    } catch (const HttpException& error) {
        throw authFailure(error);
    }
    const QVariantMap answer = CloudRest::json(response).toMap();
    const QString idToken = answer.value(QStringLiteral("id_token")).toString();
    if (idToken.isEmpty()) {
        throw unreadableAnswer();
    }
    if (!m_session || generation != m_generation) {
        // Signed out or signed in anew meanwhile: this token belongs to nobody now.
        co_return m_session ? std::optional<QString>(m_session->idToken) : std::nullopt;
    }
    m_session->idToken = idToken;
    const QString refreshToken = answer.value(QStringLiteral("refresh_token")).toString();
    // When the answer has no new refresh token the old one is kept, since an empty one would make
    // later refreshes fail and fromJson reject the stored session.
    if (!refreshToken.isEmpty()) {
        m_session->refreshToken = refreshToken;
    }
    m_session->expiresAtMs =
        m_clock->nowMs() + seconds(answer.value(QStringLiteral("expires_in"))) * 1000;

    // Works on a copy, because signOut may destroy m_session while the write is waiting. A failed
    // write is only logged: the new token is already in memory and can still be handed out.
    const Session snapshot = *m_session;
    try {
        co_await persist(snapshot);
    } catch (const std::exception& error) {
        qWarning().noquote() << "The refreshed cloud session could not be kept:" << error.what();
    }
    co_return std::optional<QString>(idToken);
}

QCoro::Task<> CloudAuth::signOut()
{
    const bool wasSignedIn = static_cast<bool>(m_session);
    // Memory is cleared before the store is touched, so currentUser() is none even when remove()
    // fails. Raising m_generation makes a refresh or restore that is still waiting drop its
    // result.
    m_session.reset();
    ++m_generation;
    if (wasSignedIn) {
        Q_EMIT currentUserChanged();
        co_await store()->remove(QString::fromLatin1(sessionKey));
        co_return;
    }
    // Nobody signed in: clear what an earlier run may have left, without failing.
    try {
        co_await store()->remove(QString::fromLatin1(sessionKey));
    } catch (const std::exception&) {
    }
}

QCoro::Task<> CloudAuth::restoreSession()
{
    if (m_session || !CloudApp::isInitialized() || !CloudApp::options().isConfigured()) {
        co_return;
    }
    const QString projectId = CloudApp::options().projectId;
    const quint64 generation = m_generation;
    std::optional<QString> stored;
    try {
        stored = co_await store()->read(QString::fromLatin1(sessionKey));
    } catch (const std::exception& error) {
        qWarning().noquote() << "The cloud session could not be read:" << error.what();
        co_return;
    }
    // m_generation catches what m_session alone misses: a sign-out during the read leaves
    // m_session empty, yet the old session must not come back.
    if (!stored || m_session || generation != m_generation) {
        co_return;
    }
    std::optional<Session> session = Session::fromJson(stored->toUtf8());
    // A session of another project is ignored, and its stored entry stays until a sign-in
    // overwrites it or signOut removes it.
    if (!session || session->projectId != projectId) {
        co_return;
    }
    // Expiry is not checked here: an outdated ID token is accepted and getIdToken refreshes it at
    // first use.
    m_session = std::make_unique<Session>(std::move(*session));
    ++m_generation;
    Q_EMIT currentUserChanged();
}

} // namespace orvanta
