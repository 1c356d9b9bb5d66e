#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

namespace orvanta {

// The cloud function that resolves the access gate; answers the cloud's JSON object.
class IAccessGateRemoteDataSource {
public:
    virtual ~IAccessGateRemoteDataSource() = default;

    virtual QCoro::Task<QVariantMap> resolveAccessGate(QString clientChannel, QString platformKey,
                                                       QString clientVersion, QString serverChannel,
                                                       QString serverPlatform,
                                                       QString serverVersion) = 0;
};

} // namespace orvanta
