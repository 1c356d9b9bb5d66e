#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/media/mass_import/data/repositories/mass_import_media_repository_impl.h"

namespace orvanta {

QCoro::Task<> initFeatureMedia()
{
    sl().registerLazySingleton<IMassImportMediaRepository>(
        []() { return std::make_shared<MassImportMediaRepositoryImpl>(); });
    co_return;
}

} // namespace orvanta
