#include "platform/storage/preference_store.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/device_id_service.h"

namespace orvanta {

QCoro::Task<> initExternal()
{
    sl().registerSingleton<PreferenceStore>(PreferenceStore::open());
    sl().registerLazySingleton<DeviceIdService>(
        []() { return std::make_shared<DeviceIdService>(sl().get<PreferenceStore>()); });
    co_return;
}

} // namespace orvanta
