/*
 * Registers the image analysis and media grouping services as lazy singletons, with a function for
 * most of them and one step that calls those functions. Looking up LoadAndGroupLocalMediaUseCase
 * walks the whole chain: the grouping service, the split analysis use case, the analysis
 * repository and finally the data source router. The chain also leaves this feature, for the OCR
 * text cleaning use case and the mass import repository, so those must be registered before the
 * first lookup, though not before this step runs.
 */
#include "src/core/di/image_processing_registrations.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/image_processing/analysis/data/datasources/fallback_image_analysis_router_impl.h"
#include "src/features/image_processing/analysis/data/datasources/mac_image_analysis_data_source_impl.h"
#include "src/features/image_processing/analysis/data/datasources/portable_image_analysis_data_source_impl.h"
#include "src/features/image_processing/analysis/data/repositories/image_analysis_repository_impl.h"
#include "src/features/image_processing/analysis/domain/usecases/analyze_image_for_split_use_case.h"
#include "src/features/image_processing/ocr/domain/usecases/clean_ocr_text_for_patient_name_use_case.h"
#include "src/features/media/mass_import/domain/repositories/i_mass_import_media_repository.h"
#include "src/features/media/mass_import/domain/services/media_grouping_service_impl.h"
#include "src/features/media/mass_import/domain/usecases/load_and_group_local_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/regroup_analyzed_media_use_case.h"

namespace orvanta {

void registerMediaGroupingService()
{
    // Registered under the interface, so a lookup must ask for IMediaGroupingService; asking for
    // MediaGroupingServiceImpl would not find this entry.
    sl().registerLazySingleton<IMediaGroupingService>([]() {
        return std::make_shared<MediaGroupingServiceImpl>(
            sl().get<AnalyzeImageForSplitUseCase>(), sl().get<CleanOcrTextForPatientNameUseCase>());
    });
}

void registerAnalyzeImageForSplitUseCase()
{
    sl().registerLazySingleton<AnalyzeImageForSplitUseCase>([]() {
        return std::make_shared<AnalyzeImageForSplitUseCase>(sl().get<IImageAnalysisRepository>());
    });
}

void registerLoadAndGroupLocalMediaUseCase()
{
    sl().registerLazySingleton<LoadAndGroupLocalMediaUseCase>([]() {
        // IMassImportMediaRepository is registered by the media step, which init() runs after this
        // one; that works because this lambda waits for the first lookup.
        return std::make_shared<LoadAndGroupLocalMediaUseCase>(
            sl().get<IMassImportMediaRepository>(), sl().get<IMediaGroupingService>());
    });
}

void registerRegroupAnalyzedMediaUseCase()
{
    // Receives the same grouping service instance as LoadAndGroupLocalMediaUseCase, so state kept
    // in that service is common to both.
    sl().registerLazySingleton<RegroupAnalyzedMediaUseCase>([]() {
        return std::make_shared<RegroupAnalyzedMediaUseCase>(sl().get<IMediaGroupingService>());
    });
}

void registerImageAnalysisRepository()
{
    sl().registerLazySingleton<IImageAnalysisRepository>([]() {
        return std::make_shared<ImageAnalysisRepositoryImpl>(sl().get<IImageAnalysisDataSource>());
    });
}

QCoro::Task<> initFeatureImageProcessingAnalysis()
{
    registerMediaGroupingService();
    registerAnalyzeImageForSplitUseCase();
    registerLoadAndGroupLocalMediaUseCase();
    registerRegroupAnalyzedMediaUseCase();
    registerImageAnalysisRepository();
    sl().registerLazySingleton<IImageAnalysisDataSource>([]() {
        // The router gets the Mac source first and the portable one second. The Mac source is
        // created for this router, while the portable one is obtained from its own shared()
        // function; neither is registered here under its own type.
        return std::make_shared<FallbackImageAnalysisRouterImpl>(
            std::make_shared<MacImageAnalysisDataSourceImpl>(),
            PortableImageAnalysisDataSourceImpl::shared());
    });
    co_return;
}

} // namespace orvanta
