#include "src/features/api_server/presentation/utils/run_access_gate_once_after_sign_in.h"

#include "platform/async/fire_and_forget.h"
#include "src/core/di/service_locator.h"
#include "src/features/access_gate/domain/usecases/run_access_gate_remote_sync_use_case.h"

#include <utility>

namespace orvanta {

namespace {
// The run's outcome reaches the access gate's own state; only its failures matter here.
QCoro::Task<> runIgnoringOutcome(std::shared_ptr<RunAccessGateRemoteSyncUseCase> useCase)
{
    co_await useCase->execute();
}
} // namespace

void runAccessGateOnceAfterSignIn()
{
    if (sl().isRegistered<RunAccessGateRemoteSyncUseCase>()) {
        fireAndForget(runIgnoringOutcome(sl().get<RunAccessGateRemoteSyncUseCase>()));
    }
}

} // namespace orvanta
