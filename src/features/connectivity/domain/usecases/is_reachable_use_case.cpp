/*
 * Joins the configuration to the repository: the address is looked up anew for each check, and the
 * repository is asked only when there is one.
 */
#include "src/features/connectivity/domain/usecases/is_reachable_use_case.h"

#include "src/features/connectivity/data/config/access_point_address.h"
#include "src/features/connectivity/domain/repositories/i_access_point_repository.h"

namespace orvanta {

IsReachableUseCase::IsReachableUseCase(std::shared_ptr<IAccessPointRepository> repository)
    : m_repository(std::move(repository))
{}

QCoro::Task<bool> IsReachableUseCase::execute(std::shared_ptr<LoopStop> stop)
{
    const std::optional<QString> address = AccessPointAddress::configured();
    if (!address) {
        co_return false;
    }
    // This copy holds the repository until the awaited check has ended, whatever becomes of the
    // use case.
    const std::shared_ptr<IAccessPointRepository> repository = m_repository;
    co_return co_await repository->isReachable(*address, std::move(stop));
}

} // namespace orvanta
