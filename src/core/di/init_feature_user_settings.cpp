#include "platform/storage/preference_store.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/user_settings/data/repositories/user_settings_repository_impl.h"
#include "src/features/user_settings/domain/repositories/i_user_settings_repository.h"
#include "src/features/user_settings/domain/usecases/load_user_settings_use_case.h"
#include "src/features/user_settings/domain/usecases/save_user_settings_use_case.h"
#include "src/features/user_settings/presentation/state/user_settings_notifier.h"

namespace orvanta {

QCoro::Task<> initFeatureUserSettings()
{
    sl().registerLazySingleton<UserSettingsNotifier>([]() {
        return UserSettingsNotifier::create(sl().get<LoadUserSettingsUseCase>(),
                                            sl().get<SaveUserSettingsUseCase>());
    });
    sl().registerLazySingleton<LoadUserSettingsUseCase>([]() {
        return std::make_shared<LoadUserSettingsUseCase>(sl().get<IUserSettingsRepository>());
    });
    sl().registerLazySingleton<SaveUserSettingsUseCase>([]() {
        return std::make_shared<SaveUserSettingsUseCase>(sl().get<IUserSettingsRepository>());
    });
    // The preference store is registered by a later step; it is looked up when the repository
    // is first built, which is after the locator is complete.
    sl().registerLazySingleton<IUserSettingsRepository>(
        []() { return std::make_shared<UserSettingsRepositoryImpl>(sl().get<PreferenceStore>()); });
    co_return;
}

} // namespace orvanta
