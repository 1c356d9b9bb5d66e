/*
 * Turns one reachability check into at most one heartbeat. The use case is awaited first, and only
 * a true result reaches the controller, which writes to the slots; a false result or an exception
 * leaves the earlier heartbeat as it was.
 */
#include "src/features/connectivity/application/access_point_check_heartbeat_application_service.h"

#include "src/features/connectivity/application/heartbeat_controllers.h"
#include "src/features/connectivity/domain/usecases/is_reachable_use_case.h"
#include "src/features/connectivity/presentation/state/heartbeat_slots.h"

namespace orvanta {

AccessPointCheckHeartbeatApplicationService::AccessPointCheckHeartbeatApplicationService(
    std::shared_ptr<IsReachableUseCase> isReachable,
    std::shared_ptr<AccessPointHeartbeatController> controller)
    : m_isReachable(std::move(isReachable))
    , m_controller(std::move(controller))
{}

QCoro::Task<>
AccessPointCheckHeartbeatApplicationService::execute(std::shared_ptr<HeartbeatSlots> heartbeats,
                                                     std::shared_ptr<LoopStop> stop)
{
    // Local copies keep both objects alive across the wait, even if this service is destroyed
    // before the coroutine resumes.
    const std::shared_ptr<IsReachableUseCase> isReachable = m_isReachable;
    const std::shared_ptr<AccessPointHeartbeatController> controller = m_controller;
    bool reachable = false;
    try {
        reachable = co_await isReachable->execute(std::move(stop));
    } catch (...) {
        reachable = false;
    }
    if (reachable) {
        controller->setHeartbeatStatus(*heartbeats);
    }
}

} // namespace orvanta
