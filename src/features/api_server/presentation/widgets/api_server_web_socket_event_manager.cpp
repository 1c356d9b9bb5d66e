/*
 * Forwards the events of the WebSocket service to the event handler for as long as this invisible
 * widget exists.
 */
#include "src/features/api_server/presentation/widgets/api_server_web_socket_event_manager.h"

#include "platform/async/fire_and_forget.h"
#include "platform/state/app_scope.h"
#include "src/core/di/service_locator.h"
#include "src/features/api_server/application/api_server_web_socket_event_handler.h"
#include "src/features/api_server/application/api_server_web_socket_service.h"

namespace orvanta {

// Without a scope the shared AppScope instance is used. Both services must already be registered,
// as they are fetched here.
ApiServerWebSocketEventManager::ApiServerWebSocketEventManager(QWidget* parent, AppScope* scope)
    : QWidget(parent)
    , m_scope(scope ? scope : &AppScope::instance())
    , m_handler(sl().get<ApiServerWebSocketEventHandler>())
{
    setObjectName(QStringLiteral("ApiServerWebSocketEventManager"));
    setFixedSize(0, 0);
    const auto service = sl().get<ApiServerWebSocketService>();
    // With this widget as the context object, the connection ends when it is destroyed, so the
    // lambda does not run with a dangling this.
    connect(service.get(), &ApiServerWebSocketService::eventReceived, this,
            [this](const WebSocketEventEntity& event) {
                const auto handler = m_handler;
                fireAndForget(handler->handleEvent(event, *m_scope));
            });
}

} // namespace orvanta
