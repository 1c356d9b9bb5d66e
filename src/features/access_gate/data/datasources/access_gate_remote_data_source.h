#pragma once

#include "src/features/access_gate/data/datasources/i_access_gate_remote_data_source.h"

namespace orvanta {

// Calls the cloud function "resolveAccessGate" with the signed-in cloud user's ID token,
// refreshed for every call. A new HTTP client per call, without interceptor, so nothing of it
// reaches the HTTP error log.
class AccessGateRemoteDataSource : public IAccessGateRemoteDataSource {
public:
    static constexpr const char* kFunctionName = "resolveAccessGate";

    // Fails with NotAuthenticatedException without a cloud user or ID token; with PlainException
    // for an answer of status 200 that is not a JSON object or another status of the 200 range;
    // with HttpException for every other status and every transport failure.
    QCoro::Task<QVariantMap> resolveAccessGate(QString clientChannel, QString platformKey,
                                               QString clientVersion, QString serverChannel,
                                               QString serverPlatform,
                                               QString serverVersion) override;

    // The request body: the six version texts.
    static QVariantMap requestBody(const QString& clientChannel, const QString& platformKey,
                                   const QString& clientVersion, const QString& serverChannel,
                                   const QString& serverPlatform, const QString& serverVersion);
};

} // namespace orvanta
