/*
 * Calls the cloud function that resolves the access gate and returns its JSON object as a map. A
 * user must be signed in: without one, or without an ID token, it throws NotAuthenticatedException
 * before anything is posted. The client and server values go into the body unchanged, and the
 * refreshed token goes along with the request. A status other than 200, or a body that is not an
 * object, becomes a PlainException.
 */
#include "src/features/access_gate/data/datasources/access_gate_remote_data_source.h"

#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_functions.h"
#include "src/core/utils/plain_exception.h"
#include "src/features/auth/domain/exceptions/auth_exception.h"

namespace orvanta {

// Both groups come as channel, platform, version. All six are QStrings, so a swapped pair still
// compiles and only shows in the body that is sent.
QVariantMap
AccessGateRemoteDataSource::requestBody(const QString& clientChannel, const QString& platformKey,
                                        const QString& clientVersion, const QString& serverChannel,
                                        const QString& serverPlatform, const QString& serverVersion)
{
    QVariantMap body;
    body.insert(QStringLiteral("clientVersionRaw"), clientVersion);
    body.insert(QStringLiteral("clientChannelRaw"), clientChannel);
    body.insert(QStringLiteral("clientPlatformKey"), platformKey);
    body.insert(QStringLiteral("serverVersion"), serverVersion);
    body.insert(QStringLiteral("serverPlatformRaw"), serverPlatform);
    body.insert(QStringLiteral("serverChannelRaw"), serverChannel);
    return body;
}

// The strings are taken by value so that they live in the coroutine's frame: the body is built
// after the token wait, when references to a caller's temporaries could dangle.
QCoro::Task<QVariantMap>
AccessGateRemoteDataSource::resolveAccessGate(QString clientChannel, QString platformKey,
                                              QString clientVersion, QString serverChannel,
                                              QString serverPlatform, QString serverVersion)
{
    if (!CloudAuth::instance()->currentUser()) {
        throw NotAuthenticatedException();
    }
    // Looked up again after the wait: a sign-out in between drops the instance's user.
    const std::optional<QString> idToken =
        co_await CloudAuth::instance()->getIdToken(/*forceRefresh=*/true);
    if (!idToken || idToken->isEmpty()) {
        throw NotAuthenticatedException();
    }

    const QString name = QString::fromLatin1(kFunctionName);
    const QVariantMap body = requestBody(clientChannel, platformKey, clientVersion, serverChannel,
                                         serverPlatform, serverVersion);
    const CloudFunctionResponse response =
        co_await CloudFunctions::instance()->post(name, body, *idToken);

    if (response.statusCode == 200) {
        // A JSON array or plain value is refused here, because toMap would quietly turn it into an
        // empty map.
        if (response.data.typeId() != QMetaType::QVariantMap) {
            throw PlainException(QStringLiteral("resolveAccessGate: response body is not a JSON "
                                                "object"));
        }
        co_return response.data.toMap();
    }
    // The two-argument arg fills both markers in one pass, so a "%1" inside the response body
    // stays as it is.
    throw PlainException(
        QStringLiteral("resolveAccessGate returned status %1: %2")
            .arg(QString::number(response.statusCode), QString::fromUtf8(response.body)));
}

} // namespace orvanta
