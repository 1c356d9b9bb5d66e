/*
 * Plugs the practice server's check into the shared check-and-pause loop: the constructor hands
 * its static check to the base class, which starts the loop, and each check awaits one run of the
 * application service.
 */
#include "src/features/connectivity/presentation/api_server_sync_manager.h"

#include "src/core/di/service_locator.h"
#include "src/features/connectivity/application/api_server_check_heartbeat_application_service.h"

namespace orvanta {

ApiServerSyncManager::ApiServerSyncManager(QWidget* parent, std::shared_ptr<Clock> clock,
                                           std::shared_ptr<HeartbeatSlots> heartbeats,
                                           qint64 pauseMs)
    : HeartbeatSyncManager(parent, QStringLiteral("ApiServerSyncManager"),
                           &ApiServerSyncManager::check, std::move(clock), std::move(heartbeats),
                           pauseMs)
{}

QCoro::Task<> ApiServerSyncManager::check(std::shared_ptr<HeartbeatSlots> heartbeats, int tick,
                                          std::shared_ptr<LoopStop> /*stop*/)
{
    Q_UNUSED(tick);
    // Held in a local so that the service outlives the await. The first lookup happens during
    // construction, so the service must be registered before.
    const std::shared_ptr<ApiServerCheckHeartbeatApplicationService> service =
        sl().get<ApiServerCheckHeartbeatApplicationService>();
    co_await service->execute(std::move(heartbeats));
}

} // namespace orvanta
