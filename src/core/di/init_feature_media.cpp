/*
 * Registers the media feature's services and connects it to the rest of the application. Use cases
 * and services are lazy singletons, while MediaController is a factory. The rest takes effect
 * while the step runs: it installs the patient page's media part and hands over callbacks for
 * image cache eviction, sign-out and a change of user. Those callbacks capture nothing and find
 * their targets through global accessors when called.
 */
#include "platform/async/fire_and_forget.h"
#include "platform/image/network_image_cache.h"
#include "platform/state/app_scope.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/register_server_use_case.h"
#include "src/core/di/service_locator.h"
#include "src/features/api_server/application/api_server_web_socket_event_handler.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/application/sign_out_cleanup.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/media/application/media_application_service.h"
#include "src/features/media/domain/usecases/delete_media_use_case.h"
#include "src/features/media/domain/usecases/download_media_preview_use_case.h"
#include "src/features/media/domain/usecases/download_media_raw_use_case.h"
#include "src/features/media/domain/usecases/get_media_url_use_case.h"
#include "src/features/media/domain/usecases/get_medias_use_case.h"
#include "src/features/media/domain/usecases/upload_edited_media_use_case.h"
#include "src/features/media/domain/usecases/upload_media_use_case.h"
#include "src/features/media/mass_import/data/repositories/mass_import_media_repository_impl.h"
#include "src/features/media/mass_import/domain/usecases/delete_local_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/transfer_media_use_case.h"
#include "src/features/media/presentation/comparison/services/comparison_export_service.h"
#include "src/features/media/presentation/controllers/media_controller.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/patient_page_media.h"
#include "src/features/patient/application/patient_local_update_service.h"

namespace orvanta {

QCoro::Task<> initFeatureMedia()
{
    sl().registerLazySingleton<MediaApplicationService>([]() {
        // PatientLocalUpdateService comes from the patient step, and the sharing matters: the
        // locator gives this service the same instance it gives to other users of that type.
        return std::make_shared<MediaApplicationService>(
            sl().get<UploadMediaUseCase>(), sl().get<UploadEditedMediaUseCase>(),
            sl().get<DeleteMediaUseCase>(), sl().get<PatientLocalUpdateService>());
    });
    sl().registerLazySingleton<ComparisonExportService>(
        []() { return std::make_shared<ComparisonExportService>(); });
    // A new controller for every action.
    sl().registerFactory<MediaController>([]() {
        // Just the controller is new; the use cases and MediaApplicationService it receives are
        // shared singletons, so state held in them outlives the controller and is common to its
        // siblings.
        return std::make_shared<MediaController>(sl().get<DownloadMediaRawUseCase>(),
                                                 sl().get<DownloadMediaPreviewUseCase>(),
                                                 sl().get<MediaApplicationService>());
    });
    registerServerUseCase<GetMediasUseCase>();
    // Registered by hand because its constructor takes the server repository alone, while
    // registerServerUseCase also passes a logger.
    sl().registerLazySingleton<GetMediaUrlUseCase>(
        []() { return std::make_shared<GetMediaUrlUseCase>(sl().get<IApiServerRepository>()); });
    registerServerUseCase<UploadMediaUseCase>();
    registerServerUseCase<UploadEditedMediaUseCase>();
    registerServerUseCase<DeleteMediaUseCase>();
    registerServerUseCase<DownloadMediaRawUseCase>();
    registerServerUseCase<DownloadMediaPreviewUseCase>();
    sl().registerLazySingleton<TransferMediaUseCase>([]() {
        // The unnamed ILogRepository is main.log, so transfers are logged there and not in
        // gateway.log.
        return std::make_shared<TransferMediaUseCase>(sl().get<UploadMediaUseCase>(),
                                                      sl().get<GetCurrentIdUseCase>(),
                                                      sl().get<ILogRepository>());
    });
    sl().registerLazySingleton<DeleteLocalMediaUseCase>([]() {
        return std::make_shared<DeleteLocalMediaUseCase>(sl().get<IMassImportMediaRepository>());
    });
    // The analysis step's LoadAndGroupLocalMediaUseCase depends on this entry too, and shares the
    // instance with DeleteLocalMediaUseCase.
    sl().registerLazySingleton<IMassImportMediaRepository>(
        []() { return std::make_shared<MassImportMediaRepositoryImpl>(); });

    // A direct call, not a registration: it runs now, once per run of this step.
    installPatientPageMedia();
    // A picture retouched on another workstation: its old copies leave the image cache.
    ApiServerWebSocketEventHandler::setImageCacheEvictor([](const QString& address) {
        // The handler is not a coroutine and cannot await the removal, so the task is left to run
        // by itself and the handler returns without knowing its outcome.
        fireAndForget(NetworkImageCache::instance()->removeFile(address));
    });

    // The picture lists belong to the signed-in user (the same entry as the patient step's).
    SignOutCleanup::add(QStringLiteral("appScope"),
                        []() { AppScope::instance().discardSignedInUserState(); });
    // Another user taking the place of the one held: every picture list loads again under the
    // new id.
    CurrentUserService::whenUserSwitches([](const QString& userId) {
        // There can be several picture lists, so the loop goes through the members of the
        // provider, where the patient step looks at a single list. With no list held, nothing is
        // loaded.
        for (const auto& list : AppScope::instance().members(mediaListNotifierProvider())) {
            list->reloadForUser(userId);
        }
    });
    co_return;
}

} // namespace orvanta
