/*
 * Registers the access point check and the connectivity service. The check asks
 * IsReachableUseCase, which relies on the access point repository, and is given a heartbeat
 * controller alongside. All of them are created at first lookup, so their order here does not
 * matter.
 */
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/connectivity/application/access_point_check_heartbeat_application_service.h"
#include "src/features/connectivity/application/heartbeat_controllers.h"
#include "src/features/connectivity/data/repositories/access_point_repository_impl.h"
#include "src/features/connectivity/domain/usecases/is_reachable_use_case.h"
#include "src/features/connectivity/presentation/services/connectivity_service.h"

namespace orvanta {

QCoro::Task<> initFeatureConnectivity()
{
    sl().registerLazySingleton<ConnectivityService>(
        []() { return std::make_shared<ConnectivityService>(); });
    sl().registerLazySingleton<AccessPointCheckHeartbeatApplicationService>([]() {
        return std::make_shared<AccessPointCheckHeartbeatApplicationService>(
            sl().get<IsReachableUseCase>(), sl().get<AccessPointHeartbeatController>());
    });
    // One shared instance, so that code looking up the controller sees the same heartbeat as the
    // check above.
    sl().registerLazySingleton<AccessPointHeartbeatController>(
        []() { return std::make_shared<AccessPointHeartbeatController>(); });
    sl().registerLazySingleton<IsReachableUseCase>(
        []() { return std::make_shared<IsReachableUseCase>(sl().get<IAccessPointRepository>()); });
    // Registered under its interface, so the use case does not depend on the implementation.
    sl().registerLazySingleton<IAccessPointRepository>(
        []() { return std::make_shared<AccessPointRepositoryImpl>(); });
    co_return;
}

} // namespace orvanta
