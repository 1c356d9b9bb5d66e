#pragma once

#include "platform/http/http_types.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class HttpClient;

// Asks one host whether a practice server answers there. A probe never fails: no answer, a
// time-out, a refusal or a cancellation all give none.
class IServerProber {
public:
    virtual ~IServerProber() = default;
    // The host when it answered, else none.
    virtual QCoro::Task<std::optional<QString>> probe(QString host,
                                                      std::shared_ptr<CancelToken> cancelToken) = 0;
};

// Probes with GET "http://<host>:32768/api/status" on a client of its own: connect 500 ms, send
// and receive 700 ms, every status taken as an answer, no interceptor. One prober per discovery
// run; dropping it closes its client.
class HttpServerProber : public IServerProber {
public:
    static constexpr int kConnectTimeoutMs = 500;
    static constexpr int kSendTimeoutMs = 700;
    static constexpr int kReceiveTimeoutMs = 700;
    // However a host trickles its answer, its probe ends within the connect and receive limits.
    static constexpr int kDeadlineMs = kConnectTimeoutMs + kReceiveTimeoutMs;
    static constexpr qint64 kAnswerMaxBytes = 64 * 1024;

    HttpServerProber();
    ~HttpServerProber() override;

    QCoro::Task<std::optional<QString>> probe(QString host,
                                              std::shared_ptr<CancelToken> cancelToken) override;

    // Status 200 with either a JSON object whose "status" is the text "ok", or a text body that
    // holds "status":"ok" exactly.
    static bool isServerAnswer(const HttpResponse& response);

private:
    std::shared_ptr<HttpClient> m_client;
};

} // namespace orvanta
