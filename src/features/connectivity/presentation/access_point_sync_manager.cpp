/*
 * Supplies the access point check that the base class is built with, and catches what that check
 * throws. Each check fetches the service from the service locator, awaits one run with the given
 * slots and stop, and logs a failure with its tick instead of passing it on.
 */
#include "src/features/connectivity/presentation/access_point_sync_manager.h"

#include "platform/async/fire_and_forget.h"
#include "platform/async/stack_trace.h"
#include "src/core/di/service_locator.h"
#include "src/features/connectivity/application/access_point_check_heartbeat_application_service.h"

#include <QDebug>

namespace orvanta {

AccessPointSyncManager::AccessPointSyncManager(QWidget* parent, std::shared_ptr<Clock> clock,
                                               std::shared_ptr<HeartbeatSlots> heartbeats,
                                               qint64 pauseMs)
    : HeartbeatSyncManager(parent, QStringLiteral("AccessPointSyncManager"),
                           &AccessPointSyncManager::check, std::move(clock), std::move(heartbeats),
                           pauseMs)
{}

QCoro::Task<> AccessPointSyncManager::check(std::shared_ptr<HeartbeatSlots> heartbeats, int tick,
                                            std::shared_ptr<LoopStop> stop)
{
    try {
        // Looked up inside the try, so an exception from the lookup is logged like a failed check.
        // The service itself turns an unanswered or throwing reachability check into no heartbeat,
        // so neither is logged here.
        const std::shared_ptr<AccessPointCheckHeartbeatApplicationService> service =
            sl().get<AccessPointCheckHeartbeatApplicationService>();
        co_await service->execute(std::move(heartbeats), std::move(stop));
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Sync failed on tick ") + QString::number(tick) +
                                  QStringLiteral(": ") +
                                  describeException(std::current_exception());
        qDebug().noquote() << currentStackTrace();
    }
}

} // namespace orvanta
