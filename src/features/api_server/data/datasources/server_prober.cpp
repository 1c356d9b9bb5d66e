/*
 * Sends one short status request to a host and reduces whatever happens to the host itself or
 * none. The probe awaits the client, passes the response to isServerAnswer, and turns any
 * exception into a negative result. Tight limits set once on the client apply to every probe it
 * runs.
 */
#include "src/features/api_server/data/datasources/server_prober.h"

#include "platform/http/http_client.h"
#include "src/features/api_server/data/config/api_server_config.h"

namespace orvanta {

namespace {

HttpClientOptions probeClientOptions()
{
    HttpClientOptions options;
    options.connectTimeoutMs = HttpServerProber::kConnectTimeoutMs;
    options.sendTimeoutMs = HttpServerProber::kSendTimeoutMs;
    options.receiveTimeoutMs = HttpServerProber::kReceiveTimeoutMs;
    options.deadlineMs = HttpServerProber::kDeadlineMs;
    options.maxResponseBytes = HttpServerProber::kAnswerMaxBytes;
    // With every status accepted, a 404 reaches isServerAnswer as a response and is turned down
    // there.
    options.validateStatus = [](int) {
        return true;
    };
    return options;
}

} // namespace

HttpServerProber::HttpServerProber()
    : m_client(std::make_shared<HttpClient>(probeClientOptions()))
{}

HttpServerProber::~HttpServerProber() = default;

bool HttpServerProber::isServerAnswer(const HttpResponse& response)
{
    if (response.statusCode != 200) {
        return false;
    }
    const QVariant& body = response.data;
    // A decoded object is judged here for good: a wrong "status" never falls through to the text
    // search below.
    if (body.typeId() == QMetaType::QVariantMap || body.typeId() == QMetaType::QVariantHash) {
        const QVariant status = body.toMap().value(QStringLiteral("status"));
        return status.typeId() == QMetaType::QString && status.toString() == QLatin1String("ok");
    }
    // Without a JSON content type the body is read as text.
    QString text;
    if (body.typeId() == QMetaType::QString) {
        text = body.toString();
    } else if (body.typeId() == QMetaType::QByteArray) {
        text = QString::fromUtf8(body.toByteArray());
    } else {
        return false;
    }
    // The match is literal: {"status":"ok"} passes, while a space after the colon makes it fail.
    return text.contains(QLatin1String("\"status\":\"ok\""));
}

QCoro::Task<std::optional<QString>>
HttpServerProber::probe(QString host, std::shared_ptr<CancelToken> cancelToken)
{
    // The coroutine frame holds its own share, so the client outlives the suspension even if the
    // prober is destroyed meanwhile; nothing after the co_await touches a member.
    const std::shared_ptr<HttpClient> client = m_client;
    HttpRequestOptions request;
    request.method = QStringLiteral("GET");
    request.path = QStringLiteral("http://") + host + QLatin1Char(':') +
                   QString::number(ApiServerConfig::kPort) + QStringLiteral("/api/status");
    request.cancelToken = std::move(cancelToken);
    bool answered = false;
    try {
        const HttpResponse response = co_await client->request(std::move(request));
        answered = isServerAnswer(response);
    } catch (...) {
        answered = false;
    }
    if (answered) {
        co_return host;
    }
    co_return std::nullopt;
}

} // namespace orvanta
