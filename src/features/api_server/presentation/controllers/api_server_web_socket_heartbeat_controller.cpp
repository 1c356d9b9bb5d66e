/*
 * Keeps the latest pong in a process-lifetime slot: the provider creates it empty, and
 * setHeartbeatStatus overwrites it with the address and the current local time.
 */
#include "src/features/api_server/presentation/controllers/api_server_web_socket_heartbeat_controller.h"

namespace orvanta {

const Provider<ApiServerWebSocketHeartbeatState>& apiServerWebSocketHeartbeatProvider()
{
    // Made on the first call; later calls return the same provider object.
    static const Provider<ApiServerWebSocketHeartbeatState> provider(
        QStringLiteral("apiServerWebSocketHeartbeat"), ScopeLifetime::Process,
        [](AppScope&) { return std::make_shared<ApiServerWebSocketHeartbeatState>(std::nullopt); });
    return provider;
}

void ApiServerWebSocketHeartbeatController::setHeartbeatStatus(AppScope& scope,
                                                               const QString& serverIp)
{
    scope.read(apiServerWebSocketHeartbeatProvider())
        ->setState(ApiServerWebSocketHeartbeatStatus{serverIp, QDateTime::currentDateTime()});
}

} // namespace orvanta
