/*
 * Registers the OCR use cases and what they stand on as lazy singletons. Text cleaning and raw
 * text reading share one IOcrRepository, which wraps the Mac data source registered under
 * IOcrRemoteDataSource. Matching a patient from text is built without dependencies. The analysis
 * and external capture features look these use cases up, so removing one breaks them at their
 * first lookup rather than here.
 */
#include "src/core/di/image_processing_registrations.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/image_processing/ocr/data/datasources/mac_ocr_data_source_impl.h"
#include "src/features/image_processing/ocr/data/repositories/ocr_repository_impl.h"
#include "src/features/image_processing/ocr/domain/usecases/clean_ocr_text_for_patient_name_use_case.h"
#include "src/features/image_processing/ocr/domain/usecases/get_raw_ocr_text_use_case.h"
#include "src/features/image_processing/ocr/domain/usecases/match_patient_from_ocr_text_use_case.h"

namespace orvanta {

void registerCleanOcrTextForPatientNameUseCase()
{
    sl().registerLazySingleton<CleanOcrTextForPatientNameUseCase>([]() {
        return std::make_shared<CleanOcrTextForPatientNameUseCase>(sl().get<IOcrRepository>());
    });
}

void registerMatchPatientFromOcrTextUseCase()
{
    sl().registerLazySingleton<MatchPatientFromOcrTextUseCase>(
        []() { return std::make_shared<MatchPatientFromOcrTextUseCase>(); });
}

void registerOcrRepository()
{
    // To use another OCR engine, change the IOcrRemoteDataSource registration below; this lambda
    // knows just the interface.
    sl().registerLazySingleton<IOcrRepository>(
        []() { return std::make_shared<OcrRepositoryImpl>(sl().get<IOcrRemoteDataSource>()); });
}

QCoro::Task<> initFeatureImageProcessingOcr()
{
    registerCleanOcrTextForPatientNameUseCase();
    registerMatchPatientFromOcrTextUseCase();
    // Shares the repository instance with the cleaning use case, whichever of the two is looked up
    // first.
    sl().registerLazySingleton<GetRawOcrTextUseCase>(
        []() { return std::make_shared<GetRawOcrTextUseCase>(sl().get<IOcrRepository>()); });
    registerOcrRepository();
    sl().registerLazySingleton<IOcrRemoteDataSource>(
        []() { return std::make_shared<MacOcrDataSourceImpl>(); });
    co_return;
}

} // namespace orvanta
