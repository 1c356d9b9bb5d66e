/*
 * Stamps the given details with the clock's time and puts the result in the slot of the matching
 * peer, in place of the status held there. The controllers keep no heartbeat themselves: that
 * state lives in the slots the caller passes in, whose providers must be set beforehand.
 */
#include "src/features/connectivity/application/heartbeat_controllers.h"

#include "src/features/connectivity/data/config/access_point_address.h"
#include "src/features/connectivity/presentation/state/heartbeat_slots.h"

namespace orvanta {

void ApiServerHeartbeatController::setHeartbeatStatus(HeartbeatSlots& heartbeats,
                                                      const QString& serverIp)
{
    heartbeats.apiServerHeartbeatProvider->replace(ApiServerHeartbeatStatus{serverIp, now()});
}

void ApiServerWebSocketHeartbeatController::setHeartbeatStatus(HeartbeatSlots& heartbeats,
                                                               const QString& serverIp)
{
    heartbeats.apiServerWebSocketHeartbeatProvider->replace(
        ApiServerWebSocketHeartbeatStatus{serverIp, now()});
}

void AccessPointHeartbeatController::setHeartbeatStatus(HeartbeatSlots& heartbeats)
{
    // The address is read anew at each call, so the record shows the configuration at the time of
    // recording, not when the check began.
    const std::optional<QString> address = AccessPointAddress::configured();
    if (!address) {
        return;
    }
    heartbeats.accessPointHeartbeatProvider->replace(AccessPointHeartbeatStatus{*address, now()});
}

void GatewayHeartbeatController::setHeartbeatStatus(const GatewayInfoEntity& gatewayInfo,
                                                    HeartbeatSlots& heartbeats)
{
    heartbeats.gatewayHeartbeatProvider->replace(GatewayHeartbeatStatus{gatewayInfo, now()});
}

std::optional<GatewayHeartbeatStatus>
GatewayHeartbeatController::getHeartbeatStatus(const HeartbeatSlots& heartbeats) const
{
    return heartbeats.gatewayHeartbeatProvider->status();
}

} // namespace orvanta
