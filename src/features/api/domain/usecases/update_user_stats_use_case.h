#pragma once

#include <QCoroTask>

#include <memory>

namespace orvanta {

class IUserStatsRepository;
class IApiServerRepository;
class ApiServerConfig;
class UserStatsService;

// One usage report: the user's counts from the practice server, the report built and sent.
// True when a report went out, false when there was nothing to send (no server address, no
// cloud user, a report built less than 5 s ago).
class UpdateUserStatsUseCase {
public:
    UpdateUserStatsUseCase(std::shared_ptr<IUserStatsRepository> repository,
                           std::shared_ptr<IApiServerRepository> apiServerRepository,
                           std::shared_ptr<ApiServerConfig> config,
                           std::shared_ptr<UserStatsService> service);

    QCoro::Task<bool> execute(double screenHeight, double screenWidth);

private:
    std::shared_ptr<IUserStatsRepository> m_repository;
    std::shared_ptr<IApiServerRepository> m_apiServerRepository;
    std::shared_ptr<ApiServerConfig> m_config;
    std::shared_ptr<UserStatsService> m_service;
};

} // namespace orvanta
