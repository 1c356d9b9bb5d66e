/*
 * Registers the practice server's objects: configuration, HTTP data source, repository, discovery,
 * the WebSocket channel and the heartbeat checks. The lambdas resolve their dependencies at first
 * use, so the registrations may stand in an order that differs from the order of construction. Two
 * callbacks added at the end tie the channel to the user: one runs at sign-out, the other when a
 * different user takes over.
 */
#include "platform/async/fire_and_forget.h"
#include "platform/http/http_client.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/device_id_service.h"
#include "src/features/api_server/application/api_server_web_socket_check_heartbeat_service.h"
#include "src/features/api_server/application/api_server_web_socket_event_handler.h"
#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "src/features/api_server/application/user_announcement.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/data/datasources/api_server_remote_data_source_impl.h"
#include "src/features/api_server/data/repositories/api_server_repository_impl.h"
#include "src/features/api_server/data/repositories/server_discovery_repository_impl.h"
#include "src/features/api_server/domain/usecases/discover_server_use_case.h"
#include "src/features/api_server/domain/usecases/init_user_use_case.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/application/sign_out_cleanup.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/connectivity/application/api_server_check_heartbeat_application_service.h"
#include "src/features/connectivity/application/heartbeat_controllers.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

namespace orvanta {

QCoro::Task<> initFeatureApiServer()
{
    // The server status poll's check.
    sl().registerLazySingleton<ApiServerCheckHeartbeatApplicationService>([]() {
        // For example, the first lookup here creates the heartbeat controller and the
        // configuration if they don't exist yet, and a new repository, which in turn needs the
        // data source and its HTTP client.
        return std::make_shared<ApiServerCheckHeartbeatApplicationService>(
            sl().get<IApiServerRepository>(), sl().get<ApiServerHeartbeatController>(),
            sl().get<ApiServerConfig>());
    });
    // Takes the same WebSocket service that the sign-out and user-switch callbacks below
    // disconnect, so the check looks at the one channel in use.
    sl().registerLazySingleton<ApiServerWebSocketCheckHeartbeatService>([]() {
        return std::make_shared<ApiServerWebSocketCheckHeartbeatService>(
            sl().get<ApiServerWebSocketService>(),
            sl().get<ApiServerWebSocketHeartbeatController>(), sl().get<ApiServerConfig>());
    });
    sl().registerLazySingleton<ApiServerWebSocketService>([]() {
        // Receives the use case for the current id rather than an id, since the user can change
        // while this single instance lives on.
        return std::make_shared<ApiServerWebSocketService>(sl().get<ApiServerConfig>(),
                                                           sl().get<GetCurrentIdUseCase>(),
                                                           sl().get<ILogRepository>());
    });
    sl().registerLazySingleton<ApiServerWebSocketEventHandler>(
        []() { return std::make_shared<ApiServerWebSocketEventHandler>(); });
    // The writers of the server and WebSocket heartbeats.
    sl().registerLazySingleton<ApiServerHeartbeatController>(
        []() { return std::make_shared<ApiServerHeartbeatController>(); });
    // A singleton, so that the check writing the heartbeat and whoever looks the controller up
    // share one state.
    sl().registerLazySingleton<ApiServerWebSocketHeartbeatController>(
        []() { return std::make_shared<ApiServerWebSocketHeartbeatController>(); });
    sl().registerLazySingleton<DiscoverServerUseCase>([]() {
        return std::make_shared<DiscoverServerUseCase>(sl().get<IServerDiscoveryRepository>());
    });
    sl().registerLazySingleton<InitUserUseCase>(
        []() { return std::make_shared<InitUserUseCase>(sl().get<IApiServerRepository>()); });
    // A factory, unlike its neighbours: each lookup gives a new repository, but all of them share
    // the single data source below.
    sl().registerFactory<IApiServerRepository>([]() {
        return std::make_shared<ApiServerRepositoryImpl>(sl().get<IApiServerRemoteDataSource>());
    });
    sl().registerLazySingleton<IServerDiscoveryRepository>(
        []() { return std::make_shared<ServerDiscoveryRepositoryImpl>(); });
    // One shared instance: the server address read in the user-switch callback is the one the data
    // source and the WebSocket service work with.
    sl().registerLazySingleton<ApiServerConfig>(
        []() { return std::make_shared<ApiServerConfig>(); });
    sl().registerLazySingleton<IApiServerRemoteDataSource>([]() {
        // HttpClient is registered as a factory in initExternal, so this lookup yields a client
        // made for this data source. DeviceIdService and the log come from other registrations,
        // which must exist before the first request for this type.
        return std::make_shared<ApiServerRemoteDataSourceImpl>(
            sl().get<HttpClient>(), sl().get<ApiServerConfig>(), sl().get<ILogRepository>(),
            sl().get<DeviceIdService>());
    });
    // The channel carries the signed-in user's id: a sign-out closes it, and the next
    // connection check opens it with the next user's id.
    SignOutCleanup::add(QStringLiteral("webSocket"), []() {
        // Looking up an unregistered type throws, so the check lets a sign-out go on when there is
        // no WebSocket service.
        if (sl().isRegistered<ApiServerWebSocketService>()) {
            sl().get<ApiServerWebSocketService>()->disconnect();
        }
    });
    // Another user taking the place of the one held: the channel opened with the previous id
    // closes (the next connection check opens it with the new one) and the server is told of
    // the new user, as after a sign-in.
    CurrentUserService::whenUserSwitches([](const QString&) {
        if (sl().isRegistered<ApiServerWebSocketService>()) {
            sl().get<ApiServerWebSocketService>()->disconnect();
        }
        // Without a server address there is nobody to tell, so only the channel is closed. The
        // announcement isn't awaited because this callback is no coroutine; if it fails, the error
        // goes to the unhandled error handler set at start-up.
        if (sl().get<ApiServerConfig>()->serverIp()) {
            fireAndForget(announceCurrentUser());
        }
    });
    co_return;
}

} // namespace orvanta
