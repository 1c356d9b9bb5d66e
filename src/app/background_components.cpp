#include "src/app/main_app.h"

namespace orvanta {

QWidget* createBackgroundComponent(BackgroundComponent component, QWidget* parent)
{
    Q_UNUSED(parent);
    switch (component) {
    case BackgroundComponent::ApiServerSyncManager:
    case BackgroundComponent::ApiServerWebSocketSyncManager:
    case BackgroundComponent::ApiServerWebSocketEventManager:
    case BackgroundComponent::UserStatsSyncManager:
    case BackgroundComponent::AccessGateSyncManager:
    case BackgroundComponent::AccessGateOverlay:
    case BackgroundComponent::GatewayMediaSyncManager:
    case BackgroundComponent::AccessPointSyncManager:
        break;
    }
    return nullptr;
}

} // namespace orvanta
