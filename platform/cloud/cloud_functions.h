#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace orvanta {

// The answer of an HTTPS function: its status (of the 200 range), the body as sent and, when
// the body is JSON, its values.
struct CloudFunctionResponse {
    int statusCode = 0;
    QByteArray body;
    QVariant data;
};

// The cloud project's HTTPS functions, at the functions' host followed by "/" and the name.
// Each call uses a new HTTP client (10 s connect and receive time-outs, no interceptor) and
// sends "Authorization: Bearer <ID token>" and "Content-Type: application/json".
class CloudFunctions {
public:
    static constexpr int connectTimeoutMs = 10'000;
    static constexpr int receiveTimeoutMs = 10'000;

    static CloudFunctions* instance();
    static void resetForTesting();

    // The function's address; throws CloudNotConfiguredException when the project or the
    // functions' host is not configured, std::invalid_argument for a name that is not one.
    QString functionUrl(const QString& name) const;

    // POSTs body as JSON with the given ID token. Any status of the 200 range answers; every
    // other outcome fails inside the HTTP client (HttpException, its bearer token taken out).
    QCoro::Task<CloudFunctionResponse> post(QString name, QVariantMap body, QString idToken);

    // Calls with the signed-in user's ID token (fetched anew when forceRefresh) and answers the
    // body's JSON values. Status 200 with a body is the only success: no signed-in user fails
    // with CloudException, another status of the 200 range or an empty body with
    // CloudFunctionException.
    QCoro::Task<QVariant> call(QString name, QVariantMap body, bool forceRefresh = false);
};

} // namespace orvanta
