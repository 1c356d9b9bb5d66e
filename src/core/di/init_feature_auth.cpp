/*
 * Registers the sign-in objects. The login, logout and current-id use cases work on one
 * IAuthRepository, which wraps a data source over the credential store. Login, logout and
 * current-id also share one CurrentUserService, so they work on the same held user. Construction
 * waits for the first lookup.
 */
#include "platform/storage/secure_store.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/data/datasources/auth_data_source_impl.h"
#include "src/features/auth/data/repositories/auth_repository_impl.h"
#include "src/features/auth/domain/repositories/i_auth_repository.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/auth/domain/usecases/get_forced_user_id_use_case.h"
#include "src/features/auth/domain/usecases/login_use_case.h"
#include "src/features/auth/domain/usecases/login_with_saved_token_use_case.h"
#include "src/features/auth/domain/usecases/logout_use_case.h"

namespace orvanta {

namespace {
// The secure credential store of the locator; the process-wide default store while none is
// registered.
std::shared_ptr<SecureStore> secureCredentialStore()
{
    // Runs when the data source is first built, not at registration. A store registered by then
    // wins; one registered later has no effect on the data source already created.
    if (sl().isRegistered<SecureStore>()) {
        return sl().get<SecureStore>();
    }
    return SecureStore::defaultStore();
}
} // namespace

QCoro::Task<> initFeatureAuth()
{
    // Must stay a singleton: with separate instances, a logout would not reach the user that the
    // login stored.
    sl().registerLazySingleton<CurrentUserService>(
        []() { return std::make_shared<CurrentUserService>(); });
    sl().registerLazySingleton<LoginUseCase>([]() {
        return std::make_shared<LoginUseCase>(sl().get<IAuthRepository>(),
                                              sl().get<CurrentUserService>());
    });
    // Gets the repository alone, unlike LoginUseCase, so it has no CurrentUserService to update
    // directly.
    sl().registerLazySingleton<LoginWithSavedTokenUseCase>(
        []() { return std::make_shared<LoginWithSavedTokenUseCase>(sl().get<IAuthRepository>()); });
    sl().registerLazySingleton<LogoutUseCase>([]() {
        return std::make_shared<LogoutUseCase>(sl().get<IAuthRepository>(),
                                               sl().get<CurrentUserService>());
    });
    sl().registerLazySingleton<GetForcedUserIdUseCase>(
        []() { return std::make_shared<GetForcedUserIdUseCase>(); });
    // Combines three sources for the id: the forced id, the held user and the repository.
    sl().registerLazySingleton<GetCurrentIdUseCase>([]() {
        return std::make_shared<GetCurrentIdUseCase>(sl().get<GetForcedUserIdUseCase>(),
                                                     sl().get<CurrentUserService>(),
                                                     sl().get<IAuthRepository>());
    });
    sl().registerLazySingleton<IAuthRepository>(
        []() { return std::make_shared<AuthRepositoryImpl>(sl().get<IAuthDataSource>()); });
    sl().registerLazySingleton<IAuthDataSource>(
        []() { return std::make_shared<AuthDataSourceImpl>(secureCredentialStore()); });
    co_return;
}

} // namespace orvanta
