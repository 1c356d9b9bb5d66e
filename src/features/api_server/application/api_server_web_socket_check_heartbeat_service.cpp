/*
 * Sends one ping and waits for whichever comes first: an answer, the timeout or the stop of the
 * owner. All three wake the same object, but only the answer touches the heartbeat status. The
 * listeners and the timer are in place before the ping leaves, so an early answer is not missed.
 */
#include "src/features/api_server/application/api_server_web_socket_check_heartbeat_service.h"

#include "platform/async/wake_up.h"
#include "platform/time/loop_stop.h"
#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "src/features/api_server/data/config/api_server_config.h"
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

QCoro::Task<> ApiServerWebSocketCheckHeartbeatService::execute(AppScope& /*scope*/,
                                                               std::shared_ptr<LoopStop> stop)
{
    // The address is copied at the start, so the answer is credited to the server that was
    // configured when the ping was sent, even if the setting changes during the wait.
    const std::optional<QString> serverIp = m_config->serverIp();
    if (!serverIp || !m_service->connectionState().isConnected() || (stop && stop->isStopped())) {
        co_return;
    }
    // Held locally so that the sender of the signal and the controller outlive the suspension.
    const auto service = m_service;
    const auto controller = m_controller;
    WakeUp answered;
    QObject::connect(service.get(), &ApiServerWebSocketService::pingAnswered, answered.context(),
                     [&answered, controller, serverIp]() {
                         // The status is renewed before the wake, so it is already current when
                         // the caller resumes.
                         controller->setHeartbeatStatus(*heartbeatSlots(), *serverIp);
                         answered.wake();
                     });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, answered.context(),
                     [&answered]() { answered.wake(); });
    // The owner's end stops the wait at once, even when no event loop runs any more.
    if (stop) {
        QObject::connect(stop.get(), &LoopStop::stopped, answered.context(),
                         [&answered]() { answered.wake(); });
    }
    // Bounds the wait: if neither an answer nor a stop comes, the coroutine resumes after the
    // timeout and returns normally.
    timeout.start(m_pongTimeoutMs);
    service->sendPing();
    co_await answered;
}

} // namespace orvanta
