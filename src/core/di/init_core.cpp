/*
 * Registers the updater for creation at its first lookup, whereas the version service is awaited
 * and ready before initCore completes.
 */
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/auto_updater_service.h"
#include "src/core/services/version_service.h"

namespace orvanta {

QCoro::Task<> initCore()
{
    sl().registerLazySingleton<AutoUpdaterService>(
        []() { return std::make_shared<AutoUpdaterService>(); });
    sl().registerSingleton<VersionService>(co_await VersionService::create());
}

} // namespace orvanta
