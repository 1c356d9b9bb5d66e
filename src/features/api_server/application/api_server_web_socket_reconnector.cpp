/*
 * Runs a reconnection through the service and keeps its result, which connectionState() then
 * combines with the service's live state.
 */
#include "src/features/api_server/application/api_server_web_socket_reconnector.h"

#include "src/features/api_server/application/api_server_web_socket_service.h"

namespace orvanta {

ApiServerWebSocketReconnector::ApiServerWebSocketReconnector(
    std::shared_ptr<ApiServerWebSocketService> service)
    : m_service(std::move(service))
{}

QCoro::Task<> ApiServerWebSocketReconnector::connect()
{
    // This copy keeps the service alive while the coroutine is suspended.
    const std::shared_ptr<ApiServerWebSocketService> service = m_service;
    QCoro::Task<bool> reconnecting = service->reconnect();
    m_opened = co_await std::move(reconnecting);
}

WebSocketReconnectState ApiServerWebSocketReconnector::connectionState() const
{
    const WebSocketConnectionState& state = m_service->connectionState();
    WebSocketReconnectState answer;
    // m_opened keeps its value when the channel drops later: after a successful connect() and a
    // server close, it is still true but isConnected() is false.
    answer.connected = m_opened && state.isConnected();
    // Without a server address the service ends up disconnected, not in Error, so no message is
    // set.
    if (state.kind == WebSocketConnectionState::Kind::Error) {
        answer.errorMessage = state.message;
    }
    return answer;
}

} // namespace orvanta
