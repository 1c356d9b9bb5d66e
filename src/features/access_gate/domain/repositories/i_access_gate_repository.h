#pragma once

#include "src/features/access_gate/domain/entities/access_gate_outcome.h"

#include <QCoroTask>
#include <QString>

namespace orvanta {

// Asks the cloud for the access gate outcome of this client and its practice server.
class IAccessGateRepository {
public:
    virtual ~IAccessGateRepository() = default;

    virtual QCoro::Task<AccessGateOutcome>
    resolveRemoteAccessGate(QString clientChannel, QString platformKey, QString clientVersion,
                            QString serverChannel, QString serverPlatform,
                            QString serverVersion) = 0;
};

} // namespace orvanta
