#pragma once

#include "platform/time/clock.h"
#include "src/features/connectivity/domain/entities/heartbeat_statuses.h"

#include <memory>
#include <optional>

namespace orvanta {

struct HeartbeatSlots;

// Each controller writes one heartbeat slot with the given details and the clock's now.

class HeartbeatController {
public:
    explicit HeartbeatController(std::shared_ptr<Clock> clock = Clock::system())
        : m_clock(std::move(clock))
    {}

protected:
    QDateTime now() const { return m_clock->now(); }

private:
    std::shared_ptr<Clock> m_clock;
};

class ApiServerHeartbeatController : public HeartbeatController {
public:
    using HeartbeatController::HeartbeatController;
    void setHeartbeatStatus(HeartbeatSlots& heartbeats, const QString& serverIp);
};

// Written by the WebSocket keeping when a pong answers a ping sent to serverIp.
class ApiServerWebSocketHeartbeatController : public HeartbeatController {
public:
    using HeartbeatController::HeartbeatController;
    void setHeartbeatStatus(HeartbeatSlots& heartbeats, const QString& serverIp);
};

// Records the configured access point address; does nothing while none is configured.
class AccessPointHeartbeatController : public HeartbeatController {
public:
    using HeartbeatController::HeartbeatController;
    void setHeartbeatStatus(HeartbeatSlots& heartbeats);
};

class GatewayHeartbeatController : public HeartbeatController {
public:
    using HeartbeatController::HeartbeatController;
    void setHeartbeatStatus(const GatewayInfoEntity& gatewayInfo, HeartbeatSlots& heartbeats);
    std::optional<GatewayHeartbeatStatus>
    getHeartbeatStatus(const HeartbeatSlots& heartbeats) const;
};

} // namespace orvanta
