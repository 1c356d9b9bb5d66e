#pragma once

#include <QCoroTask>

#include <memory>

namespace orvanta {

class IApiServerRepository;
class ApiServerConfig;
class ApiServerHeartbeatController;
struct HeartbeatSlots;

// One practice server check: asks for its status (no error log) and records a heartbeat with
// the address in force when any readable answer came. Does nothing while no address is set.
// Never fails.
class ApiServerCheckHeartbeatApplicationService {
public:
    ApiServerCheckHeartbeatApplicationService(
        std::shared_ptr<IApiServerRepository> repository,
        std::shared_ptr<ApiServerHeartbeatController> controller,
        std::shared_ptr<ApiServerConfig> config);

    QCoro::Task<> execute(std::shared_ptr<HeartbeatSlots> heartbeats);

private:
    std::shared_ptr<IApiServerRepository> m_repository;
    std::shared_ptr<ApiServerHeartbeatController> m_controller;
    std::shared_ptr<ApiServerConfig> m_config;
};

} // namespace orvanta
