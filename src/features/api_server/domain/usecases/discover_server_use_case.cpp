/*
 * Passes a discovery run on to the repository and returns its result.
 */
#include "src/features/api_server/domain/usecases/discover_server_use_case.h"

namespace orvanta {

DiscoverServerUseCase::DiscoverServerUseCase(std::shared_ptr<IServerDiscoveryRepository> repository)
    : m_repository(std::move(repository))
{}

QCoro::Task<std::optional<QString>>
DiscoverServerUseCase::execute(DiscoveryProgressCallback onProgress)
{
    // This copy keeps the repository alive if the use case is destroyed during the await.
    const auto repository = m_repository;
    co_return co_await repository->discoverServer(std::move(onProgress));
}

} // namespace orvanta
