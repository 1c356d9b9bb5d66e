/*
 * Registers the user statistics chain: the use case asks a repository, which reads from a remote
 * data source. Nothing is built here; the first lookup of the use case creates the rest.
 */
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/api/application/user_stats_service.h"
#include "src/features/api/data/user_stats_remote_data_source.h"
#include "src/features/api/domain/usecases/update_user_stats_use_case.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"

namespace orvanta {

QCoro::Task<> initFeatureApi()
{
    // May precede its dependencies because the lambda resolves them at first use. The API server
    // repository and configuration come from initFeatureApiServer and must be registered by then.
    sl().registerLazySingleton<UpdateUserStatsUseCase>([]() {
        return std::make_shared<UpdateUserStatsUseCase>(
            sl().get<IUserStatsRepository>(), sl().get<IApiServerRepository>(),
            sl().get<ApiServerConfig>(), std::make_shared<UserStatsService>());
    });
    sl().registerLazySingleton<IUserStatsRepository>([]() {
        return std::make_shared<UserStatsRepositoryImpl>(sl().get<IUserStatsRemoteDataSource>());
    });
    sl().registerLazySingleton<IUserStatsRemoteDataSource>(
        []() { return std::make_shared<UserStatsRemoteDataSource>(); });
    co_return;
}

} // namespace orvanta
