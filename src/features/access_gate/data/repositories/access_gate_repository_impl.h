/*
 * Declares the repository that stands between the domain's interface and the remote data source,
 * with the mapping between their types as a separate static step.
 */
#pragma once

#include "src/features/access_gate/domain/repositories/i_access_gate_repository.h"

#include <memory>

namespace orvanta {

class IAccessGateRemoteDataSource;
struct AccessGateResolveCloudResponseDto;

// Reads the cloud's answer and maps its outcome.
class AccessGateRepositoryImpl : public IAccessGateRepository {
public:
    explicit AccessGateRepositoryImpl(std::shared_ptr<IAccessGateRemoteDataSource> dataSource);

    QCoro::Task<AccessGateOutcome>
    resolveRemoteAccessGate(QString clientChannel, QString platformKey, QString clientVersion,
                            QString serverChannel, QString serverPlatform,
                            QString serverVersion) override;

    // Needs no data source and no instance, so the mapping can be used on its own with a ready
    // response.
    static AccessGateOutcome toOutcome(const AccessGateResolveCloudResponseDto& response);

private:
    // Dereferenced without a test, so it must not be null when a check is made.
    std::shared_ptr<IAccessGateRemoteDataSource> m_dataSource;
};

} // namespace orvanta
