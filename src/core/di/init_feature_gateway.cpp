#include "platform/http/http_client.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/connectivity/application/heartbeat_controllers.h"
#include "src/features/gateway/data/datasources/gateway_remote_data_source_impl.h"
#include "src/features/gateway/data/repositories/gateway_repository_impl.h"
#include "src/features/gateway/data/services/gateway_session_host_service.h"
#include "src/features/gateway/domain/usecases/gateway_use_cases.h"

namespace orvanta {

namespace {
template <typename UseCase> void registerGatewayUseCase()
{
    sl().registerLazySingleton<UseCase>(
        []() { return std::make_shared<UseCase>(sl().get<IGatewayRepository>()); });
}
} // namespace

QCoro::Task<> initFeatureGateway()
{
    sl().registerLazySingleton<GatewayHeartbeatController>(
        []() { return std::make_shared<GatewayHeartbeatController>(); });
    registerGatewayUseCase<GetGatewayInfoUseCase>();
    registerGatewayUseCase<GetLatestLogFileUseCase>();
    registerGatewayUseCase<GetLogFilesUseCase>();
    registerGatewayUseCase<GetCameraFilesUseCase>();
    registerGatewayUseCase<DownloadCameraFileUseCase>();
    registerGatewayUseCase<LegacyDownloadCameraFileUseCase>();
    registerGatewayUseCase<DeleteCameraFileUseCase>();
    sl().registerLazySingleton<IGatewayRepository>([]() {
        return std::make_shared<GatewayRepositoryImpl>(sl().get<IGatewayRemoteDataSource>());
    });
    sl().registerLazySingleton<GatewaySessionHostService>(
        []() { return std::make_shared<GatewaySessionHostService>(); });
    // The pinned client is registered by the external step, after this one; it is looked up
    // when the data source is first built.
    sl().registerLazySingleton<IGatewayRemoteDataSource>([]() {
        return std::make_shared<GatewayRemoteDataSourceImpl>(
            sl().get<HttpClient>(QStringLiteral("gatewayHttpClient")),
            sl().get<GatewaySessionHostService>());
    });
    co_return;
}

} // namespace orvanta
