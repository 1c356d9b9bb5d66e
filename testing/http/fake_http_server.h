#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QVariant>

#include <functional>
#include <optional>

class QTcpSocket;

namespace orvanta::testing {

using FakeHttpHeaders = QList<QPair<QString, QString>>;

// One part of a multipart/form-data request, as the server read it.
struct FakeMultipartPart {
    QString name;
    QString fileName; // empty for a plain field
    bool hasFileName = false;
    QString contentType;
    FakeHttpHeaders headers;
    QByteArray content;
};

// A request as the server received it.
struct FakeHttpRequestRecord {
    QString method;
    QString path;                         // decoded, without the query
    QByteArray rawTarget;                 // the request target exactly as sent
    QByteArray rawQuery;                  // the query exactly as sent
    QList<QPair<QString, QString>> query; // decoded ("+" stays "+")
    FakeHttpHeaders headers;
    QByteArray body;
    QList<FakeMultipartPart> parts; // filled for multipart/form-data bodies

    QString header(const QString& name) const;
    QString queryValue(const QString& name) const;
    const FakeMultipartPart* part(const QString& name) const;
};

// What the server answers to one request.
struct FakeHttpAnswer {
    int status = 200;
    QByteArray reason; // empty: the usual phrase for the status
    FakeHttpHeaders headers;
    QByteArray body;
    int delayBeforeHeadersMs = 0;
    // When set, half of the body goes out, then this pause, then the rest.
    int delayMidBodyMs = 0;
    // When above 1, the body goes out in this many pieces, chunkIntervalMs apart.
    int bodyChunks = 0;
    int chunkIntervalMs = 0;
    // The connection is closed at once, without a byte of answer.
    bool closeWithoutAnswer = false;
    // No answer at all; the connection stays open.
    bool neverAnswer = false;

    static FakeHttpAnswer json(int status, const QVariant& value);
    static FakeHttpAnswer
    text(int status, const QString& text,
         const QString& contentType = QStringLiteral("text/plain; charset=utf-8"));
    static FakeHttpAnswer
    bytes(int status, const QByteArray& bytes,
          const QString& contentType = QStringLiteral("application/octet-stream"));
    static FakeHttpAnswer empty(int status);
};

// A real HTTP/1.1 server on loopback for tests: scripted answers per method and path, a handler
// for dynamic answers, a log of every request received. Keep-alive connections are served one
// request after another.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<std::optional<FakeHttpAnswer>(const FakeHttpRequestRecord&)>;

    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    // Port 0 picks a free one.
    bool listen(quint16 port = 0, const QHostAddress& address = QHostAddress::LocalHost);
    void close();
    quint16 port() const;
    QHostAddress address() const;
    // "http://127.0.0.1:PORT" ("https://..." for the TLS server).
    virtual QString baseUrl() const;

    // The answer to every request with this method and path (path without query).
    void setAnswer(const QString& method, const QString& path, FakeHttpAnswer answer);
    // One-shot answers, used in order before the answer set with setAnswer.
    void enqueueAnswer(const QString& method, const QString& path, FakeHttpAnswer answer);
    // Asked first; answering nothing falls through to the scripted answers.
    void setHandler(Handler handler);
    // For requests nothing else answers; 404 with an empty body unless set.
    void setDefaultAnswer(FakeHttpAnswer answer);

    // While on, new connections are accepted but never read, with a small receive buffer, so a
    // client's upload stalls once the socket buffers are full.
    void setStopReading(bool stopReading);

    QList<FakeHttpRequestRecord> requests() const { return m_requests; }
    int requestCount() const { return static_cast<int>(m_requests.size()); }
    void clearRequests() { m_requests.clear(); }
    int connectionCount() const { return m_connectionCount; }

    // Parses a multipart/form-data body.
    static QList<FakeMultipartPart> parseMultipart(const QByteArray& body,
                                                   const QString& contentType);

Q_SIGNALS:
    void requestReceived(const FakeHttpRequestRecord& request);

protected:
    // Builds the socket for an accepted connection; the TLS server starts encryption here.
    virtual QTcpSocket* createSocket(qintptr descriptor);

private:
    class Listener;
    struct Connection;
    friend class Listener;

    void acceptDescriptor(qintptr descriptor);
    void readFrom(QTcpSocket* socket);
    void serveNext(QTcpSocket* socket);
    FakeHttpAnswer answerFor(const FakeHttpRequestRecord& request);
    void sendAnswer(QTcpSocket* socket, FakeHttpAnswer answer, bool keepAlive);
    void writeBody(QPointer<QTcpSocket> socket, QByteArray body, int chunks, int intervalMs,
                   bool keepAlive);
    void finishAnswer(QTcpSocket* socket, bool keepAlive);

    Listener* m_listener = nullptr;
    QMap<QTcpSocket*, Connection*> m_connections;
    QMap<QString, FakeHttpAnswer> m_answers;
    QMap<QString, QList<FakeHttpAnswer>> m_queued;
    Handler m_handler;
    FakeHttpAnswer m_defaultAnswer;
    QList<FakeHttpRequestRecord> m_requests;
    bool m_stopReading = false;
    int m_connectionCount = 0;
};

} // namespace orvanta::testing
