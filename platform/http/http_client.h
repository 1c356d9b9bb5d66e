#pragma once

#include "platform/http/http_exception.h"
#include "platform/http/http_types.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>

#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace orvanta {

// What one answer may hold unless the client or the request says otherwise.
inline constexpr qint64 kDefaultMaxResponseBytes = qint64(256) * 1024 * 1024;

struct HttpClientOptions {
    QString baseUrl;
    // Each time-out is in milliseconds, 0 for no limit.
    // Connect: from the start of the request until the connection is up (TLS handshake included).
    int connectTimeoutMs = 0;
    // Send: the longest pause in the upload of the request while it is being sent.
    int sendTimeoutMs = 0;
    // Receive: the longest wait, once the request is sent, for the answer's head or for the
    // next bytes of its body. A request may set its own (HttpRequestOptions::receiveTimeoutMs).
    int receiveTimeoutMs = 0;
    // The whole request, from its connection attempt to the last byte of the answer, however
    // steadily the peer trickles. 0: the sum of the time-outs above that apply to the request
    // (connect, send when it has a body, receive), or no limit when one of those is unlimited.
    // A request may set its own (HttpRequestOptions::deadlineMs).
    int deadlineMs = 0;
    // The largest answer body the client reads; a bigger one fails the request as soon as it is
    // announced or read that far. 0 for no limit. A request may set its own.
    qint64 maxResponseBytes = kDefaultMaxResponseBytes;
    HttpHeaders headers;
    // Which statuses are an answer rather than a failure; unset: 200 to 299.
    std::function<bool(int statusCode)> validateStatus;
    // The roots a TLS peer is verified against, besides the system's unless
    // trustSystemCaCertificates is false.
    QList<QSslCertificate> caCertificates;
    bool trustSystemCaCertificates = true;
};

// Sees every request, answer and failure of a client, in the order interceptors were added.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual void onRequest(HttpRequestOptions& request) { Q_UNUSED(request); }
    virtual void onResponse(const HttpResponse& response) { Q_UNUSED(response); }
    virtual void onError(const HttpException& error) { Q_UNUSED(error); }
};

// The HTTP client: one QNetworkAccessManager each, no proxy, redirects not followed. Every status
// from 200 to 299 succeeds; anything else fails with a BadResponse HttpException carrying the
// answer.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(HttpClientOptions options = {}, QObject* parent = nullptr);
    ~HttpClient() override;

    HttpClientOptions& options() { return m_options; }
    const HttpClientOptions& options() const { return m_options; }

    QCoro::Task<HttpResponse> request(HttpRequestOptions request);
    QCoro::Task<HttpResponse> get(QString path, HttpRequestOptions request = {});
    QCoro::Task<HttpResponse> post(QString path, HttpRequestOptions request = {});
    QCoro::Task<HttpResponse> put(QString path, HttpRequestOptions request = {});
    QCoro::Task<HttpResponse> patch(QString path, HttpRequestOptions request = {});
    QCoro::Task<HttpResponse> deleteRequest(QString path, HttpRequestOptions request = {});

    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    const std::vector<std::shared_ptr<HttpInterceptor>>& interceptors() const
    {
        return m_interceptors;
    }

    // Asked only when the platform's own verification of a TLS peer failed: answer true to
    // accept the peer anyway. Without a check every certificate error fails the request.
    using CertificateCheck =
        std::function<bool(const QSslCertificate& peerCertificate, const QString& host,
                           const QList<QSslError>& errors)>;
    void setCertificateCheck(CertificateCheck check);

private:
    struct Private;
    HttpClientOptions m_options;
    std::vector<std::shared_ptr<HttpInterceptor>> m_interceptors;
    CertificateCheck m_certificateCheck;
    QNetworkAccessManager* m_manager = nullptr;
    // Shared with the requests under way, so that a request outlives a client dropped early.
    std::shared_ptr<QNetworkAccessManager> m_sharedManager;
    // Requests under way per scheme, host and port: the manager serves at most six at once to
    // one peer, and a request waiting for its turn is not yet connecting.
    std::shared_ptr<QHash<QString, int>> m_requestsInFlight;
};

} // namespace orvanta
