/*
 * Supplies the sync loop of the base class with its work: each pass looks up the media sync
 * service and awaits it with the app scope and the heartbeat slots. Failures end inside the pass,
 * so the loop sees a normal completion.
 */
#include "src/features/gateway/presentation/gateway_media_sync_manager.h"

#include "platform/state/app_scope.h"
#include "src/core/di/service_locator.h"
#include "src/features/gateway/application/gateway_media_sync_application_service.h"

namespace orvanta {

namespace {
QCoro::Task<> runPass(AppScope* scope, std::shared_ptr<HeartbeatSlots> heartbeats)
{
    try {
        // The lookup sits inside the try, so a service that cannot be resolved also just ends this
        // pass; the next one looks it up afresh.
        const std::shared_ptr<GatewayMediaSyncApplicationService> service =
            sl().get<GatewayMediaSyncApplicationService>();
        co_await service->execute(*scope, std::move(heartbeats));
    } catch (...) {
        // The pass logs what matters; an unreachable gateway is simply tried again.
    }
}
} // namespace

GatewayMediaSyncManager::GatewayMediaSyncManager(QWidget* parent, AppScope* scope,
                                                 std::shared_ptr<Clock> clock,
                                                 std::shared_ptr<HeartbeatSlots> heartbeats,
                                                 qint64 pauseMs)
    : HeartbeatSyncManager(
          parent, QStringLiteral("GatewayMediaSyncManager"),
          [scope = scope ? scope : &AppScope::instance()](std::shared_ptr<HeartbeatSlots> beats,
                                                          int, std::shared_ptr<LoopStop>) {
              return runPass(scope, std::move(beats));
          },
          std::move(clock), std::move(heartbeats), pauseMs)
{}

} // namespace orvanta
