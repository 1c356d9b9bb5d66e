#pragma once

#include "platform/cloud/cloud_options.h"
#include "platform/http/http_client.h"

#include <QString>
#include <QVariant>

namespace orvanta {

// What the cloud services share: the configuration check that keeps an unconfigured
// installation from sending anything, addresses, client settings and answer decoding.
class CloudRest {
public:
    static constexpr int connectTimeoutMs = 10'000;
    static constexpr int sendTimeoutMs = 10'000;
    static constexpr int receiveTimeoutMs = 10'000;

    // The current project options when they are complete and hostKey ("authHost", "tokenHost",
    // "firestoreHost", "functionsHost") is set; otherwise throws CloudNotConfiguredException.
    static CloudOptions requireConfigured(const char* hostKey);

    // host ("http://127.0.0.1:9099", "https://x.example.com/base/") joined with path ("/v1/...").
    static QString join(const QString& host, const QString& path);

    static HttpClientOptions clientOptions();

    // The answer's body as JSON values (null when it is not JSON).
    static QVariant json(const HttpResponse& response);
    static QByteArray body(const HttpResponse& response);

    // The same failure with the bearer token taken out of its request, so that logging it
    // cannot leak the token.
    static HttpException withoutCredentials(const HttpException& error);
};

} // namespace orvanta
