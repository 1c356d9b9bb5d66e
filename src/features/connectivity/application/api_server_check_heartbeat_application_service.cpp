/*
 * Asks the server for its status and records a heartbeat if the call completes without throwing;
 * the content of the reply is not looked at. The configured address is checked before the request
 * and again after it, so one cleared during the wait records nothing.
 */
#include "src/features/connectivity/application/api_server_check_heartbeat_application_service.h"

#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/connectivity/application/heartbeat_controllers.h"
#include "src/features/connectivity/presentation/state/heartbeat_slots.h"

namespace orvanta {

ApiServerCheckHeartbeatApplicationService::ApiServerCheckHeartbeatApplicationService(
    std::shared_ptr<IApiServerRepository> repository,
    std::shared_ptr<ApiServerHeartbeatController> controller,
    std::shared_ptr<ApiServerConfig> config)
    : m_repository(std::move(repository))
    , m_controller(std::move(controller))
    , m_config(std::move(config))
{}

QCoro::Task<>
ApiServerCheckHeartbeatApplicationService::execute(std::shared_ptr<HeartbeatSlots> heartbeats)
{
    // The coroutine may resume after this service is gone, so from here on it uses only its own
    // copies.
    const std::shared_ptr<IApiServerRepository> repository = m_repository;
    const std::shared_ptr<ApiServerHeartbeatController> controller = m_controller;
    const std::shared_ptr<ApiServerConfig> config = m_config;
    if (!config->serverIp()) {
        co_return;
    }
    bool answered = false;
    try {
        co_await repository->getStatus();
        answered = true;
    } catch (...) {
        // A server that does not answer simply lets its heartbeat age.
        answered = false;
    }
    // The heartbeat carries the address set now, not the one set when the request went out.
    if (answered && config->serverIp()) {
        controller->setHeartbeatStatus(*heartbeats, *config->serverIp());
    }
}

} // namespace orvanta
