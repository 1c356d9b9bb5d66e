/*
 * Puts the gateway feature's object graph into the service locator as lazy singletons: these calls
 * store lambdas, and an object is built when its type is first looked up. The use cases share one
 * IGatewayRepository, which is built on IGatewayRemoteDataSource, which in turn needs a named HTTP
 * client and the session host service. Because the lookups sit inside the lambdas, the
 * registrations may stand in any order, but a dependency must be registered before the first
 * lookup that reaches it.
 */
#include "platform/http/http_client.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/connectivity/application/heartbeat_controllers.h"
#include "src/features/gateway/application/gateway_media_sync_application_service.h"
#include "src/features/gateway/data/datasources/gateway_remote_data_source_impl.h"
#include "src/features/gateway/data/repositories/gateway_repository_impl.h"
#include "src/features/gateway/data/services/gateway_session_host_service.h"
#include "src/features/gateway/data/storage/filed_camera_files_store.h"
#include "src/features/gateway/domain/usecases/gateway_use_cases.h"
#include "src/features/media/application/media_application_service.h"
#include "src/features/patient/application/patient_current_controller.h"

namespace orvanta {

namespace {
template <typename UseCase> void registerGatewayUseCase()
{
    // UseCase must be constructible from a shared IGatewayRepository alone.
    sl().registerLazySingleton<UseCase>(
        []() { return std::make_shared<UseCase>(sl().get<IGatewayRepository>()); });
}
} // namespace

QCoro::Task<> initFeatureGateway()
{
    sl().registerLazySingleton<GatewayMediaSyncApplicationService>([]() {
        // Seven arguments come from the locator, some from the api server, auth, patient and media
        // features, so the first request for this service can build objects there too. The camera
        // files store is made on the spot and is not registered here.
        return std::make_shared<GatewayMediaSyncApplicationService>(
            sl().get<IGatewayRepository>(), sl().get<IApiServerRepository>(),
            sl().get<ApiServerConfig>(), sl().get<GetCurrentIdUseCase>(),
            sl().get<GatewayHeartbeatController>(), sl().get<PatientCurrentController>(),
            sl().get<MediaApplicationService>(), Clock::system(),
            std::make_shared<FiledCameraFilesStore>(FiledCameraFilesStore::defaultFilePath()));
    });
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
        // The instance name is part of the lookup key: without it, get would search for the
        // unnamed HttpClient entry.
        return std::make_shared<GatewayRemoteDataSourceImpl>(
            sl().get<HttpClient>(QStringLiteral("gatewayHttpClient")),
            sl().get<GatewaySessionHostService>());
    });
    // Nothing is awaited here; co_return is what makes the function a coroutine that init() can
    // await.
    co_return;
}

} // namespace orvanta
