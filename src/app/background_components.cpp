/*
 * Builds the widget for a requested background component, but only if the services listed for it
 * are registered in the service locator. Each case asks the locator first and constructs second; a
 * component whose services are absent yields null instead of a widget. The check is made once, at
 * the time of the call, so services must be registered before this runs: one registered later does
 * not bring its component into being.
 */
#include "src/app/main_app.h"

#include "src/core/di/service_locator.h"
#include "src/features/access_gate/application/access_gate_notifier.h"
#include "src/features/access_gate/data/storage/access_gate_warning_snooze_store.h"
#include "src/features/access_gate/domain/usecases/run_access_gate_remote_sync_use_case.h"
#include "src/features/access_gate/presentation/access_gate_overlay.h"
#include "src/features/access_gate/presentation/access_gate_sync_manager.h"
#include "src/features/api/domain/usecases/update_user_stats_use_case.h"
#include "src/features/api/presentation/user_stats_sync_manager.h"
#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "src/features/api_server/presentation/widgets/api_server_web_socket_event_manager.h"
#include "src/features/api_server/presentation/widgets/api_server_web_socket_sync_manager.h"
#include "src/features/connectivity/application/access_point_check_heartbeat_application_service.h"
#include "src/features/connectivity/application/api_server_check_heartbeat_application_service.h"
#include "src/features/connectivity/presentation/access_point_sync_manager.h"
#include "src/features/connectivity/presentation/api_server_sync_manager.h"
#include "src/features/gateway/application/gateway_media_sync_application_service.h"
#include "src/features/gateway/presentation/gateway_media_sync_manager.h"
#include "src/features/media/domain/usecases/get_media_url_use_case.h"
#include "src/features/patient/application/patient_current_controller.h"

namespace orvanta {

// Callers must be ready for null, which stands for a component left out and not for an error. A
// widget that is built gets the given parent, and with it the usual Qt ownership. The switch has
// no default, so a compiler that warns about unhandled enumerators can point out a new component
// without a case here.
QWidget* createBackgroundComponent(BackgroundComponent component, QWidget* parent)
{
    switch (component) {
    case BackgroundComponent::ApiServerSyncManager:
        if (sl().isRegistered<ApiServerCheckHeartbeatApplicationService>()) {
            return new ApiServerSyncManager(parent);
        }
        break;
    case BackgroundComponent::ApiServerWebSocketSyncManager:
        if (sl().isRegistered<ApiServerWebSocketService>()) {
            return new ApiServerWebSocketSyncManager(parent);
        }
        break;
    case BackgroundComponent::ApiServerWebSocketEventManager:
        // All three must be registered. With the socket service present but GetMediaUrlUseCase
        // absent, the case above still builds its sync manager while this one yields null.
        if (sl().isRegistered<ApiServerWebSocketService>() &&
            sl().isRegistered<PatientCurrentController>() &&
            sl().isRegistered<GetMediaUrlUseCase>()) {
            return new ApiServerWebSocketEventManager(parent);
        }
        break;
    case BackgroundComponent::UserStatsSyncManager:
        if (sl().isRegistered<UpdateUserStatsUseCase>()) {
            return new UserStatsSyncManager(parent);
        }
        break;
    case BackgroundComponent::AccessGateSyncManager:
        if (sl().isRegistered<RunAccessGateRemoteSyncUseCase>()) {
            return new AccessGateSyncManager(parent);
        }
        break;
    case BackgroundComponent::AccessGateOverlay:
        // The overlay depends on the notifier and the snooze store, not on the remote sync use
        // case that the sync manager above is checked for, so either of the two can exist without
        // the other.
        if (sl().isRegistered<AccessGateNotifier>() &&
            sl().isRegistered<AccessGateWarningSnoozeStore>()) {
            return new AccessGateOverlay(parent);
        }
        break;
    case BackgroundComponent::GatewayMediaSyncManager:
        if (sl().isRegistered<GatewayMediaSyncApplicationService>()) {
            return new GatewayMediaSyncManager(parent);
        }
        break;
    case BackgroundComponent::AccessPointSyncManager:
        if (sl().isRegistered<AccessPointCheckHeartbeatApplicationService>()) {
            return new AccessPointSyncManager(parent);
        }
        break;
    }
    // Reached when a needed service is missing, through the break of its case, and for a value
    // that matches no case.
    return nullptr;
}

} // namespace orvanta
