#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <utility>

class QHttpServerResponder;

namespace orvanta::testing {

using FakeHeaders = QList<QPair<QByteArray, QByteArray>>;

struct FakeCloudAccount {
    QString email;
    QString password;
    QString uid;
    bool disabled = false;
};

// One request as the fake received it.
struct FakeCloudRequest {
    QString method;
    QString path;
    QUrlQuery query;
    FakeHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    QVariant json() const;
};

// A document written through a commit, its values decoded (timestamps as UTC QDateTime, null
// as a QVariant holding nullptr) and server timestamps filled in.
struct FakeCloudDocument {
    QString collection;
    QString id;
    QVariantMap fields;
    QByteArray authorization;
};

// One call of an HTTPS function.
struct FakeCloudFunctionCall {
    QString name;
    QString method;
    FakeHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    QVariant json() const;
};

// The cloud project on 127.0.0.1: the identity REST services (password and custom-token
// sign-in, account lookup, token refresh), the document database's commit and HTTPS functions
// with scripted answers. One port serves them all; every request is recorded.
class FakeCloud : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit FakeCloud(QString apiKey = QStringLiteral("fake-api-key"),
                       QString projectId = QStringLiteral("orvanta-test"),
                       QObject* parent = nullptr);
    ~FakeCloud() override;

    // Listens on 127.0.0.1, on a free port unless one is given.
    bool start(quint16 port = 0);
    // Stops listening: later requests fail to connect.
    void stop();
    quint16 port() const { return m_port; }
    QString baseUrl() const;
    const QString& apiKey() const { return m_apiKey; }
    const QString& projectId() const { return m_projectId; }

    // Accounts.
    void addAccount(const FakeCloudAccount& account);
    void setAccountDisabled(const QString& uid, bool disabled);
    // A custom token that signs in as uid (the account need not exist).
    void addCustomToken(const QString& token, const QString& uid);
    // Accepts an ID token it issued where a custom token is expected.
    void setAcceptIdTokensAsCustomTokens(bool accept) { m_acceptIdTokensAsCustomTokens = accept; }
    // Wrong e-mail and wrong password both answer INVALID_LOGIN_CREDENTIALS.
    void setEmailEnumerationProtection(bool on) { m_enumerationProtection = on; }
    // The next sign-in (password or custom token) fails with this REST error message.
    void failNextSignIn(const QString& restMessage) { m_nextSignInFailure = restMessage; }
    // expiresIn of the tokens it issues (3600 s unless set).
    void setTokenLifetimeSeconds(int seconds) { m_tokenLifetimeSeconds = seconds; }
    // The refresh tokens of uid stop working (TOKEN_EXPIRED).
    void revokeRefreshTokens(const QString& uid);
    // Holds back the answer to each request whose path ends with pathSuffix for this long
    // (0: answers at once again); the request takes effect when it comes in.
    void setAnswerDelayMs(const QString& pathSuffix, int delayMs);

    // Keeps the accounts and every token issued in this JSON file (owner-only): read now, written
    // after each change, so that a remembered session still signs in after a restart.
    bool setStateFile(const QString& path);

    // Storage: the bytes served at GET /v0/b/BUCKET/o/OBJECT?alt=media (the update feeds).
    void setStorageObject(const QString& bucket, const QString& objectPath, const QByteArray& bytes,
                          const QByteArray& contentType = "application/xml");

    // Documents.
    // Commits need a valid ID token (true unless set).
    void setRequireAuthForDocuments(bool require) { m_requireAuthForDocuments = require; }
    // Every following commit fails with this status and message; status 0 stops it.
    void setDocumentFailure(int status, const QString& message = {});
    QList<FakeCloudDocument> documents(const QString& collection = {}) const;

    // Functions: the answer of a function (404 until set).
    void setFunctionResponse(const QString& name, int status, const QByteArray& body,
                             const QByteArray& contentType = "application/json");
    // The answer of a function, asked at each call (takes the place of a scripted one).
    using FunctionHandler = std::function<std::pair<int, QByteArray>()>;
    void setFunctionHandler(const QString& name, FunctionHandler handler);
    QList<FakeCloudFunctionCall> functionCalls(const QString& name = {}) const;

    // Records.
    const QList<FakeCloudRequest>& requests() const { return m_requests; }
    int requestCount(const QString& pathSuffix) const;
    int refreshCount() const { return m_refreshCount; }
    bool isValidIdToken(const QString& token) const { return m_idTokens.contains(token); }
    QStringList issuedIdTokens() const { return m_issuedIdTokens; }
    QStringList issuedRefreshTokens() const { return m_refreshTokens.keys(); }
    void clearRecords();

Q_SIGNALS:
    void requestReceived(const QString& path);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
    };
    struct FunctionScript {
        int status = 404;
        QByteArray body;
        QByteArray contentType;
    };

    Reply dispatch(const FakeCloudRequest& request);
    int answerDelayMs(const QString& path) const;
    Reply signInWithPassword(const FakeCloudRequest& request);
    Reply signInWithCustomToken(const FakeCloudRequest& request);
    Reply lookup(const FakeCloudRequest& request);
    Reply refresh(const FakeCloudRequest& request);
    Reply commit(const FakeCloudRequest& request, const QString& database);
    Reply function(const FakeCloudRequest& request, const QString& name);

    QVariantMap issueTokens(const QString& uid);
    void saveState() const;
    const FakeCloudAccount* accountByUid(const QString& uid) const;
    static Reply json(int status, const QVariant& value);
    static Reply error(int status, const QString& message, const QString& grpcStatus = {});

    QString m_apiKey;
    QString m_projectId;
    quint16 m_port = 0;

    QList<FakeCloudAccount> m_accounts;
    QHash<QString, QString> m_customTokens;
    QHash<QString, QString> m_idTokens;     // token -> uid
    QMap<QString, QString> m_refreshTokens; // token -> uid
    QSet<QString> m_revokedUids;
    QStringList m_issuedIdTokens;
    bool m_acceptIdTokensAsCustomTokens = false;
    bool m_enumerationProtection = false;
    QString m_nextSignInFailure;
    QHash<QString, int> m_answerDelaysMs; // path suffix -> delay
    int m_tokenLifetimeSeconds = 3600;
    int m_tokenSerial = 0;
    int m_refreshCount = 0;

    bool m_requireAuthForDocuments = true;
    int m_documentFailureStatus = 0;
    QString m_documentFailureMessage;
    QList<FakeCloudDocument> m_documents;

    QHash<QString, FunctionScript> m_functions;
    QHash<QString, FunctionHandler> m_functionHandlers;
    QList<FakeCloudFunctionCall> m_functionCalls;

    QList<FakeCloudRequest> m_requests;

    QString m_stateFile;
    QHash<QString, FunctionScript> m_storageObjects; // "bucket/object" -> bytes
};

} // namespace orvanta::testing
