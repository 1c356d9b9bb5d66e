#pragma once

#include "src/features/api_server/domain/repositories/i_server_discovery_repository.h"

#include <memory>

namespace orvanta {

// Finds the practice server's address (dotted IPv4 text), or none.
class DiscoverServerUseCase {
public:
    explicit DiscoverServerUseCase(std::shared_ptr<IServerDiscoveryRepository> repository);

    QCoro::Task<std::optional<QString>> execute(DiscoveryProgressCallback onProgress = {});

private:
    std::shared_ptr<IServerDiscoveryRepository> m_repository;
};

} // namespace orvanta
