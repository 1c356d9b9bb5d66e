#include "src/features/api_server/application/api_server_web_socket_check_heartbeat_service.h"

#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/data/utils/async_wakeup.h"
#include "src/features/connectivity/application/heartbeat_controllers.h"
#include "src/features/connectivity/presentation/state/heartbeat_slots.h"

#include <QTimer>

namespace orvanta {

ApiServerWebSocketCheckHeartbeatService::ApiServerWebSocketCheckHeartbeatService(
    std::shared_ptr<ApiServerWebSocketService> service,
    std::shared_ptr<ApiServerWebSocketHeartbeatController> controller,
    std::shared_ptr<ApiServerConfig> config, int pongTimeoutMs)
    : m_service(std::move(service))
    , m_controller(std::move(controller))
    , m_config(std::move(config))
    , m_pongTimeoutMs(pongTimeoutMs)
{}

QCoro::Task<> ApiServerWebSocketCheckHeartbeatService::execute(AppScope& /*scope*/)
{
    const std::optional<QString> serverIp = m_config->serverIp();
    if (!serverIp || !m_service->connectionState().isConnected()) {
        co_return;
    }
    const auto service = m_service;
    const auto controller = m_controller;
    auto wakeup = std::make_shared<AsyncWakeup>();
    auto done = std::make_shared<bool>(false);
    QObject context;
    QObject::connect(service.get(), &ApiServerWebSocketService::pongReceived, &context, [=]() {
        if (!*done) {
            *done = true;
            controller->setHeartbeatStatus(*heartbeatSlots(), *serverIp);
            wakeup->notify();
        }
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &context, [=]() {
        if (!*done) {
            *done = true;
            wakeup->notify();
        }
    });
    timeout.start(m_pongTimeoutMs);
    service->sendPing();
    co_await wakeup->wait();
}

} // namespace orvanta
