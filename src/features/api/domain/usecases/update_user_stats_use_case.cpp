/*
 * Runs one report from start to end: server address, user id, counts from the practice server, the
 * built report, then the sending. Each step needs the result of the one before. A refusal gives
 * false, while exceptions of the server or of the sending pass through to the caller.
 */
#include "src/features/api/domain/usecases/update_user_stats_use_case.h"

#include "src/core/di/service_locator.h"
#include "src/features/api/application/user_stats_service.h"
#include "src/features/api/domain/repositories/i_user_stats_repository.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"

namespace orvanta {

UpdateUserStatsUseCase::UpdateUserStatsUseCase(
    std::shared_ptr<IUserStatsRepository> repository,
    std::shared_ptr<IApiServerRepository> apiServerRepository,
    std::shared_ptr<ApiServerConfig> config, std::shared_ptr<UserStatsService> service)
    : m_repository(std::move(repository))
    , m_apiServerRepository(std::move(apiServerRepository))
    , m_config(std::move(config))
    , m_service(std::move(service))
{}

QCoro::Task<bool> UpdateUserStatsUseCase::execute(double screenHeight, double screenWidth)
{
    // Local copies keep these three alive across the awaits, even if the use case itself is
    // released meanwhile.
    const std::shared_ptr<IUserStatsRepository> repository = m_repository;
    const std::shared_ptr<IApiServerRepository> apiServer = m_apiServerRepository;
    const std::shared_ptr<UserStatsService> service = m_service;
    // Without an address there is no server to ask, so nothing is requested.
    if (!m_config->serverIp() || m_config->serverIp()->isEmpty()) {
        co_return false;
    }
    const std::shared_ptr<GetCurrentIdUseCase> currentId = sl().get<GetCurrentIdUseCase>();
    const QString userId = currentId->execute();
    const UserStatsModel stats = co_await apiServer->getUserStats(userId);
    // The sizes change order here: execute() takes the height first, the service the width first.
    const std::optional<UserStatsEntity> entity =
        co_await service->buildUserStatsEntity(stats, screenWidth, screenHeight);
    if (!entity) {
        co_return false;
    }
    co_await repository->updateUserStats(*entity);
    co_return true;
}

} // namespace orvanta
