#pragma once

#include "platform/state/app_scope.h"
#include "platform/state/state_notifier.h"
#include "src/features/api_server/domain/entities/api_server_web_socket_heartbeat_status.h"

#include <optional>

namespace orvanta {

// The WebSocket's heartbeat: none until the first pong, then the latest one.
using ApiServerWebSocketHeartbeatState =
    StateNotifier<std::optional<ApiServerWebSocketHeartbeatStatus>>;
const Provider<ApiServerWebSocketHeartbeatState>& apiServerWebSocketHeartbeatProvider();

class ApiServerWebSocketHeartbeatController {
public:
    // The slot becomes (address, now).
    void setHeartbeatStatus(AppScope& scope, const QString& serverIp);
};

} // namespace orvanta
