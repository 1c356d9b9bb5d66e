/*
 * Calls HTTPS functions of the cloud project as the signed-in user. call checks the options and
 * the name through functionUrl, takes a token from CloudAuth and passes it to post, which sends
 * the request and gathers status, raw body and parsed data; call then turns that into a value or
 * an exception.
 */
#include "platform/cloud/cloud_functions.h"

#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_exception.h"
#include "platform/cloud/cloud_rest.h"
#include "platform/http/http_client.h"

#include <QRegularExpression>

#include <memory>
#include <stdexcept>

namespace orvanta {

namespace {
std::unique_ptr<CloudFunctions>& instanceSlot()
{
    static std::unique_ptr<CloudFunctions> functions;
    return functions;
}
} // namespace

CloudFunctions* CloudFunctions::instance()
{
    if (!instanceSlot()) {
        instanceSlot() = std::make_unique<CloudFunctions>();
    }
    return instanceSlot().get();
}

void CloudFunctions::resetForTesting()
{
    instanceSlot().reset();
}

QString CloudFunctions::functionUrl(const QString& name) const
{
    const CloudOptions options = CloudRest::requireConfigured("functionsHost");
    static const QRegularExpression namePattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    // The name becomes part of the URL, so one containing '/', '?' or a space is refused before it
    // can change the address.
    if (!namePattern.match(name).hasMatch()) {
        throw std::invalid_argument("Not a function name: " + name.toStdString());
    }
    return CloudRest::join(options.functionsHost, QLatin1Char('/') + name);
}

QCoro::Task<CloudFunctionResponse> CloudFunctions::post(QString name, QVariantMap body,
                                                        QString idToken)
{
    const QString url = functionUrl(name);
    HttpClientOptions clientOptions;
    // Uses this class's own time-outs in place of CloudRest::clientOptions().
    clientOptions.connectTimeoutMs = connectTimeoutMs;
    clientOptions.receiveTimeoutMs = receiveTimeoutMs;
    HttpClient client(clientOptions);
    HttpRequestOptions request;
    request.method = QStringLiteral("POST");
    request.path = url;
    request.headers.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + idToken});
    request.headers.append({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
    request.data = body;
    request.responseType = HttpResponseType::Bytes;
    HttpResponse response;
    try {
        response = co_await client.request(std::move(request));
    } catch (const HttpException& error) {
        throw CloudRest::withoutCredentials(error);
    }
    // Judging the status is left to call; post hands back whatever answer the client did not throw
    // for.
    CloudFunctionResponse answer;
    answer.statusCode = response.statusCode;
    answer.body = CloudRest::body(response);
    answer.data = CloudRest::json(response);
    co_return answer;
}

QCoro::Task<QVariant> CloudFunctions::call(QString name, QVariantMap body, bool forceRefresh)
{
    // Checked before anything is sent, a token refresh included.
    (void)functionUrl(name);
    CloudAuth* auth = CloudAuth::instance();
    if (!auth->currentUser()) {
        throw CloudException(QStringLiteral("%1: no cloud user is signed in").arg(name));
    }
    const std::optional<QString> idToken = co_await auth->getIdToken(forceRefresh);
    // The user check above is not enough: a sign-out during the refresh makes getIdToken return
    // none.
    if (!idToken || idToken->isEmpty()) {
        throw CloudException(QStringLiteral("%1: the cloud user has no ID token").arg(name));
    }
    const CloudFunctionResponse response = co_await post(name, body, *idToken);
    // Both conditions count: 204, or 200 with an empty body, throws with the status and body kept
    // in the exception.
    if (response.statusCode != 200 || response.body.isEmpty()) {
        throw CloudFunctionException(name, response.statusCode, QString::fromUtf8(response.body));
    }
    // Without valid parsed data the body itself is returned as text, so callers must expect either
    // a parsed value or a string.
    co_return response.data.isValid() ? response.data : QVariant(QString::fromUtf8(response.body));
}

} // namespace orvanta
