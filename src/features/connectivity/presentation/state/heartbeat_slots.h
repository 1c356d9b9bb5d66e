#pragma once

#include "platform/state/state_notifier.h"
#include "src/features/connectivity/domain/entities/heartbeat_statuses.h"

#include <memory>
#include <optional>

namespace orvanta {

// One application-wide heartbeat slot: empty at start, then the latest status. Nothing sets it
// back to empty; a status older than the one held is ignored. Every replacement tells the
// listeners.
template <typename Status> class HeartbeatSlot : public StateNotifier<std::optional<Status>> {
public:
    const std::optional<Status>& status() const { return this->state(); }

    void replace(Status status)
    {
        const std::optional<Status>& held = this->state();
        if (held && timestampOf(status) < timestampOf(*held)) {
            return;
        }
        this->setState(std::move(status));
    }

private:
    static QDateTime timestampOf(const ApiServerHeartbeatStatus& s)
    {
        return s.lastHeartbeatTimestamp;
    }
    static QDateTime timestampOf(const ApiServerWebSocketHeartbeatStatus& s)
    {
        return s.lastPongTimestamp;
    }
    static QDateTime timestampOf(const AccessPointHeartbeatStatus& s)
    {
        return s.lastHeartbeatTimestamp;
    }
    static QDateTime timestampOf(const GatewayHeartbeatStatus& s)
    {
        return s.lastHeartbeatTimestamp;
    }
};

// The four heartbeat heartbeats of the application-wide state: the practice server, its WebSocket,
// the Wi-Fi access point and the camera gateway. The monitors write them through their
// controllers; the status icons read them.
struct HeartbeatSlots {
    std::shared_ptr<HeartbeatSlot<ApiServerHeartbeatStatus>> apiServerHeartbeatProvider =
        std::make_shared<HeartbeatSlot<ApiServerHeartbeatStatus>>();
    std::shared_ptr<HeartbeatSlot<ApiServerWebSocketHeartbeatStatus>>
        apiServerWebSocketHeartbeatProvider =
            std::make_shared<HeartbeatSlot<ApiServerWebSocketHeartbeatStatus>>();
    std::shared_ptr<HeartbeatSlot<AccessPointHeartbeatStatus>> accessPointHeartbeatProvider =
        std::make_shared<HeartbeatSlot<AccessPointHeartbeatStatus>>();
    std::shared_ptr<HeartbeatSlot<GatewayHeartbeatStatus>> gatewayHeartbeatProvider =
        std::make_shared<HeartbeatSlot<GatewayHeartbeatStatus>>();
};

// The process's heartbeats, created empty at the first call.
std::shared_ptr<HeartbeatSlots> heartbeatSlots();
// Tests start over: the next heartbeatSlots() answers new, empty heartbeats.
void resetHeartbeatSlotsForTesting();

} // namespace orvanta
