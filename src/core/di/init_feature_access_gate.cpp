#include "platform/storage/preference_store.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/version_service.h"
#include "src/features/access_gate/application/access_gate_notifier.h"
#include "src/features/access_gate/data/datasources/access_gate_remote_data_source.h"
#include "src/features/access_gate/data/repositories/access_gate_repository_impl.h"
#include "src/features/access_gate/data/storage/access_gate_warning_snooze_store.h"
#include "src/features/access_gate/domain/usecases/run_access_gate_remote_sync_use_case.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/auth/domain/repositories/i_auth_repository.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

namespace orvanta {

QCoro::Task<> initFeatureAccessGate()
{
    // The application-wide outcome that the overlay follows.
    sl().registerLazySingleton<AccessGateNotifier>(
        []() { return std::make_shared<AccessGateNotifier>(); });
    // The put-off end of the warning, kept in the preference store.
    sl().registerLazySingleton<AccessGateWarningSnoozeStore>([]() {
        return std::make_shared<AccessGateWarningSnoozeStore>(sl().get<PreferenceStore>());
    });
    // The cloud function that resolves the gate.
    sl().registerLazySingleton<IAccessGateRemoteDataSource>(
        []() { return std::make_shared<AccessGateRemoteDataSource>(); });
    // The repository over that function.
    sl().registerLazySingleton<IAccessGateRepository>([]() {
        return std::make_shared<AccessGateRepositoryImpl>(sl().get<IAccessGateRemoteDataSource>());
    });
    // One check: the user's statistics from the practice server, the cloud's answer, the
    // outcome.
    sl().registerLazySingleton<RunAccessGateRemoteSyncUseCase>([]() {
        return std::make_shared<RunAccessGateRemoteSyncUseCase>(
            sl().get<IAuthRepository>(), sl().get<GetCurrentIdUseCase>(),
            sl().get<IApiServerRepository>(), sl().get<VersionService>(),
            sl().get<IAccessGateRepository>(), sl().get<AccessGateNotifier>(),
            sl().get<ILogRepository>());
    });
    co_return;
}

} // namespace orvanta
