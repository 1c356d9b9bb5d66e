#pragma once

#include "src/features/connectivity/domain/repositories/i_api_server_web_socket_reconnector.h"

#include <memory>

namespace orvanta {

class ApiServerWebSocketService;

// The reconnect button's view of the WebSocket channel: a reconnection counts as connected only
// when it opened a new socket that is still open.
class ApiServerWebSocketReconnector : public IApiServerWebSocketReconnector {
public:
    explicit ApiServerWebSocketReconnector(std::shared_ptr<ApiServerWebSocketService> service);

    QCoro::Task<> connect() override;
    WebSocketReconnectState connectionState() const override;

private:
    std::shared_ptr<ApiServerWebSocketService> m_service;
    bool m_opened = false;
};

} // namespace orvanta
