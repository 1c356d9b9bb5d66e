/*
 * Registers the services that capture another application's window and match a patient from the
 * text in the picture. The use cases rest on one IExternalSourceCaptureRepository, which combines
 * the Mac data source with the preference store. MatchPatientFromCaptureOcrUseCase sits on top and
 * joins four use cases of this feature with two of the OCR feature. These are lazy registrations,
 * so their order is free, but the OCR step and the preference store must be in place before the
 * first lookup that needs them.
 */
#include "platform/storage/preference_store.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/image_processing/external_source_capture/data/datasources/mac_external_source_capture_data_source_impl.h"
#include "src/features/image_processing/external_source_capture/data/repositories/external_source_capture_repository_impl.h"
#include "src/features/image_processing/external_source_capture/data/services/source_capture_service_impl.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/capture_window_png_use_case.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/list_running_apps_use_case.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/match_patient_from_capture_ocr_use_case.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/open_screen_capture_settings_use_case.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/save_capture_area_use_case.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/save_target_app_use_case.h"

namespace orvanta {

namespace {
template <typename UseCase> void registerRepositoryUseCase()
{
    // For use cases whose constructor takes just the repository; one that needs more is registered
    // by hand in the step below.
    sl().registerLazySingleton<UseCase>(
        []() { return std::make_shared<UseCase>(sl().get<IExternalSourceCaptureRepository>()); });
}
} // namespace

QCoro::Task<> initFeatureImageProcessingExternalSourceCapture()
{
    sl().registerLazySingleton<ISourceCaptureService>(
        []() { return std::make_shared<SourceCaptureServiceImpl>(); });
    registerRepositoryUseCase<SaveTargetAppUseCase>();
    registerRepositoryUseCase<LoadTargetAppUseCase>();
    registerRepositoryUseCase<SaveCaptureAreaUseCase>();
    registerRepositoryUseCase<LoadCaptureAreaUseCase>();
    registerRepositoryUseCase<ListRunningAppsUseCase>();
    // Written out because it needs the capture service besides the repository, which the helper
    // cannot supply.
    sl().registerLazySingleton<CaptureAndCropUseCase>([]() {
        return std::make_shared<CaptureAndCropUseCase>(sl().get<IExternalSourceCaptureRepository>(),
                                                       sl().get<ISourceCaptureService>());
    });
    registerRepositoryUseCase<CaptureWindowPngUseCase>();
    registerRepositoryUseCase<HasScreenCapturePermissionUseCase>();
    registerRepositoryUseCase<OpenScreenCaptureSettingsUseCase>();
    sl().registerLazySingleton<MatchPatientFromCaptureOcrUseCase>([]() {
        // The first four use cases are registered in this function; GetRawOcrTextUseCase and
        // MatchPatientFromOcrTextUseCase come from the OCR step. If one of the six is missing, its
        // get throws ServiceNotFoundException at the first lookup of this use case, not at
        // startup.
        return std::make_shared<MatchPatientFromCaptureOcrUseCase>(
            sl().get<HasScreenCapturePermissionUseCase>(), sl().get<LoadTargetAppUseCase>(),
            sl().get<LoadCaptureAreaUseCase>(), sl().get<CaptureAndCropUseCase>(),
            sl().get<GetRawOcrTextUseCase>(), sl().get<MatchPatientFromOcrTextUseCase>());
    });
    sl().registerLazySingleton<IExternalSourceCaptureRepository>([]() {
        // The unnamed PreferenceStore entry is the same one the user settings repository looks up,
        // so a change to that registration affects both features.
        return std::make_shared<ExternalSourceCaptureRepositoryImpl>(
            sl().get<IExternalSourceCaptureDataSource>(), sl().get<PreferenceStore>());
    });
    sl().registerLazySingleton<IExternalSourceCaptureDataSource>(
        []() { return std::make_shared<MacExternalSourceCaptureDataSourceImpl>(); });
    // Without co_return this would not be a coroutine and would end without returning its task.
    co_return;
}

} // namespace orvanta
