#pragma once

#include "testing/practice_server/practice_http_message.h"
#include "testing/practice_server/practice_server_state.h"

#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace orvanta::testing {

// A scripted behaviour of one route, applied to the next `times` requests (-1: all of them).
struct PracticeRouteScript {
    // Answer this status and body instead of handling the request.
    std::optional<int> statusCode;
    QByteArray body;
    QByteArray contentType = "application/json";
    // Wait this long before handling or answering.
    int delayMs = 0;
    // Close the connection without any answer.
    bool dropConnection = false;
    // Keep the connection open and never answer.
    bool neverAnswer = false;
    int times = -1;
};

// One request as the fake server received it.
struct PracticeReceivedRequest {
    QString method;
    // The request target exactly as it came off the wire, path and query percent-encoded.
    QByteArray target;
    QByteArray rawPath;
    // The path's segments, each percent-decoded on its own.
    QStringList segments;
    // The matched route ("GET /api/users/{userId}/patients"), empty when none matched.
    QString route;
    // The decoded path parameters of the route: "userId", "patientId", "mediaId".
    QVariantMap parameters;
    QList<QPair<QString, QString>> query;
    PracticeHeaders headers;
    QByteArray body;
    QList<PracticeMultipartPart> parts;
    QDateTime receivedAt;
    int answeredStatus = 0;

    QString queryValue(const QString& key) const;
    QByteArray header(const QByteArray& name) const;
};

// A frame received on, or pushed over, one WebSocket.
struct PracticeWebSocketFrame {
    QString userId;
    QString text;
    QDateTime at;
};

// The practice API server for tests and the local simulator: the REST API and the WebSocket
// "/api/ws?userId=" on one port (32768 by default), state in memory or in a folder, pictures
// stored as sent with a JPEG thumbnail and preview, a pushed event for every change (carrying the
// device id of the request that caused it), scriptable answers and delays per route, and a log
// of everything it received.
class FakePracticeServer : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 32768;

    // Route names for scripts and the request log.
    static QString routeStatus() { return QStringLiteral("GET /api/status"); }
    static QString routeWebSocket() { return QStringLiteral("GET /api/ws"); }
    static QString routeInitUser() { return QStringLiteral("POST /api/users/{userId}"); }
    static QString routeStats() { return QStringLiteral("GET /api/users/{userId}/stats"); }
    static QString routeGetPatients() { return QStringLiteral("GET /api/users/{userId}/patients"); }
    static QString routeCreatePatient()
    {
        return QStringLiteral("POST /api/users/{userId}/patients");
    }
    static QString routeUpdatePatient()
    {
        return QStringLiteral("PUT /api/users/{userId}/patients/{patientId}");
    }
    static QString routeDeletePatient()
    {
        return QStringLiteral("DELETE /api/users/{userId}/patients/{patientId}");
    }
    static QString routePatientOpened()
    {
        return QStringLiteral("POST /api/users/{userId}/patients/{patientId}/opened");
    }
    static QString routePatientClosed()
    {
        return QStringLiteral("POST /api/users/{userId}/patients/closed");
    }
    static QString routeGetMedias()
    {
        return QStringLiteral("GET /api/users/{userId}/patients/{patientId}/medias");
    }
    static QString routeUploadMedia()
    {
        return QStringLiteral("POST /api/users/{userId}/patients/{patientId}/medias");
    }
    static QString routeUploadEditedMedia()
    {
        return QStringLiteral(
            "PUT /api/users/{userId}/patients/{patientId}/medias/{mediaId}/edited");
    }
    static QString routeDeleteMedia()
    {
        return QStringLiteral("DELETE /api/users/{userId}/patients/{patientId}/medias/{mediaId}");
    }
    static QString routeThumbnail()
    {
        return QStringLiteral(
            "GET /api/users/{userId}/patients/{patientId}/medias/{mediaId}/thumbnail");
    }
    static QString routePreview()
    {
        return QStringLiteral(
            "GET /api/users/{userId}/patients/{patientId}/medias/{mediaId}/preview");
    }
    static QString routeRaw()
    {
        return QStringLiteral("GET /api/users/{userId}/patients/{patientId}/medias/{mediaId}/raw");
    }

    // An empty folder keeps the state in memory only.
    explicit FakePracticeServer(QString dataDirectory = {}, QObject* parent = nullptr);
    ~FakePracticeServer() override;

    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = kDefaultPort);
    void close();
    bool isListening() const;
    quint16 port() const;
    QHostAddress address() const;
    QString errorString() const;

    PracticeServerState& state() { return m_state; }

    // Direct changes of the state, without events (test set-up).
    PracticePatient addPatient(const QString& userId, const QString& firstName,
                               const QString& lastName,
                               const QDateTime& lastModifiedDate = QDateTime::currentDateTimeUtc(),
                               const QString& patientId = QString());
    PracticeMedia addMedia(const QString& userId, const QString& patientId, const QString& mediaId,
                           const QByteArray& bytes,
                           const QString& mimeType = QStringLiteral("image/jpeg"),
                           const QDateTime& mediaDate = QDateTime::currentDateTimeUtc());
    std::optional<PracticePatient> patient(const QString& userId, const QString& patientId);
    std::optional<PracticeMedia> media(const QString& userId, const QString& patientId,
                                       const QString& mediaId);

    // Called for every user the server creates on a request (initUser, first patient).
    using UserSeeder = std::function<void(FakePracticeServer& server, const QString& userId)>;
    void setNewUserSeeder(UserSeeder seeder);

    // The optional fields of the stats answer.
    void setServerInfo(const QVariantMap& info);

    // When on, an upload is stored under its base name, "_", a number counted from 1 by the
    // server and its extension ("IMG_7.JPG" becomes "IMG_7_1.JPG"), as the practice's server
    // names new pictures; the same bytes sent again under the same name are refused with 409
    // "MEDIA_ALREADY_EXISTS". Off at start (the simulator turns it on): the picture keeps the
    // name it was sent under, and a name already taken is the duplicate.
    void setSuffixUploadNames(bool suffix);

    void scriptRoute(const QString& route, PracticeRouteScript script);
    void clearScripts();

    const QList<PracticeReceivedRequest>& requests() const { return m_requests; }
    QList<PracticeReceivedRequest> requestsFor(const QString& route) const;
    void clearRequests();

    // WebSocket side.
    int webSocketCount(const std::optional<QString>& userId = std::nullopt) const;
    // Whether {"type":"ping"} frames get a pong (true at start).
    void setAnswerPings(bool answer);
    const QList<PracticeWebSocketFrame>& receivedFrames() const { return m_receivedFrames; }
    const QList<PracticeWebSocketFrame>& pushedFrames() const { return m_pushedFrames; }
    // Pushes an event to every WebSocket of the user; "userId", "eventId" and "timestamp" are
    // filled in when absent.
    void pushEvent(const QString& userId, QVariantMap event);
    void sendRawFrame(const QString& userId, const QString& text);
    // Sends frameAt(0) to frameAt(count - 1) to every WebSocket of the user as fast as each
    // socket takes them: more is written only once most of what was written has left, so a
    // reader that holds back slows the sending through the kernel's TCP window. Not recorded
    // among the pushed frames (a long stream would fill the memory). Ends with streamEnded.
    void streamRawFrames(const QString& userId, int count, std::function<QString(int)> frameAt);
    void closeWebSockets();

Q_SIGNALS:
    void requestReceived(const QString& route);
    void requestAnswered(const QString& route, int statusCode);
    void webSocketConnected(const QString& userId);
    void webSocketDisconnected(const QString& userId);
    void frameReceived(const QString& userId, const QString& text);
    void eventPushed(const QString& userId, const QString& type);
    void streamEnded(const QString& userId);

private:
    struct Answer {
        int statusCode = 200;
        QByteArray contentType;
        QByteArray body;
        bool drop = false;
        bool never = false;
    };
    class Connection;
    friend class Connection;

    void onNewConnection();
    void onNewWebSocket();
    void onWebSocketMessage(QWebSocket* socket, const QString& text);
    void onWebSocketGone(QWebSocket* socket);

    PracticeReceivedRequest describe(const PracticeHttpRequest& request) const;
    std::optional<PracticeRouteScript> takeScript(const QString& route);
    Answer handle(PracticeReceivedRequest& request);
    Answer handleMatched(PracticeReceivedRequest& request);
    void record(const PracticeReceivedRequest& request);
    void markAnswered(const PracticeReceivedRequest& request, int statusCode);
    void pushChange(const QString& type, const QString& userId, const QString& deviceId,
                    const std::optional<QVariantMap>& patient,
                    const std::optional<QVariantMap>& media, const std::optional<QString>& mediaId);
    PracticeUser& ensureUserSeeded(const QString& userId, bool* created = nullptr);
    void upgradeToWebSocket(QTcpSocket* socket);

    static Answer json(int statusCode, const QVariant& value);
    static Answer error(int statusCode, const QString& code, const QString& message);

    PracticeServerState m_state;
    QTcpServer* m_tcpServer = nullptr;
    QWebSocketServer* m_webSocketServer = nullptr;
    QList<QPair<QString, QPointer<QWebSocket>>> m_webSockets;
    QList<QPair<QString, PracticeRouteScript>> m_scripts;
    QList<PracticeReceivedRequest> m_requests;
    QList<PracticeWebSocketFrame> m_receivedFrames;
    QList<PracticeWebSocketFrame> m_pushedFrames;
    QVariantMap m_serverInfo;
    UserSeeder m_seeder;
    bool m_answerPings = true;
    bool m_suffixUploadNames = false;
    int m_uploadCount = 0;
    QString m_errorString;
};

} // namespace orvanta::testing
