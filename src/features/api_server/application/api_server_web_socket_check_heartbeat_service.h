#pragma once

#include "platform/state/app_scope.h"

#include <QCoroTask>

#include <memory>

namespace orvanta {

class ApiServerConfig;
class ApiServerWebSocketHeartbeatController;
class ApiServerWebSocketService;
class LoopStop;

// One WebSocket heartbeat: a ping, and its answer awaited at most pongTimeoutMs; an answer in
// time (the pong, or any frame that arrives after the ping, as behind a burst of events)
// renews the heartbeat status with the address of the moment. A missed answer changes nothing.
class ApiServerWebSocketCheckHeartbeatService {
public:
    static constexpr int kPongTimeoutMs = 3000;

    ApiServerWebSocketCheckHeartbeatService(
        std::shared_ptr<ApiServerWebSocketService> service,
        std::shared_ptr<ApiServerWebSocketHeartbeatController> controller,
        std::shared_ptr<ApiServerConfig> config, int pongTimeoutMs = kPongTimeoutMs);

    // Never fails. A stopped `stop` ends the wait for the pong at once.
    QCoro::Task<> execute(AppScope& scope, std::shared_ptr<LoopStop> stop = nullptr);

private:
    std::shared_ptr<ApiServerWebSocketService> m_service;
    std::shared_ptr<ApiServerWebSocketHeartbeatController> m_controller;
    std::shared_ptr<ApiServerConfig> m_config;
    int m_pongTimeoutMs = kPongTimeoutMs;
};

} // namespace orvanta
