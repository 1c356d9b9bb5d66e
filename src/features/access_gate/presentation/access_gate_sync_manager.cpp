/*
 * Keeps the access check running in the background behind an invisible zero-size widget: the
 * constructor wraps the static runCheck in a BackgroundSchedule it owns and starts it, and each
 * run's bool goes back to that schedule.
 */
#include "src/features/access_gate/presentation/access_gate_sync_manager.h"

#include "src/core/di/service_locator.h"
#include "src/features/access_gate/domain/usecases/run_access_gate_remote_sync_use_case.h"

namespace orvanta {

AccessGateSyncManager::AccessGateSyncManager(QWidget* parent, std::shared_ptr<Clock> clock,
                                             BackgroundSchedule::Timing timing)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AccessGateSyncManager"));
    setFixedSize(0, 0);
    m_schedule = new BackgroundSchedule(&AccessGateSyncManager::runCheck,
                                        clock ? std::move(clock) : Clock::system(), timing, this);
    m_schedule->start();
}

QCoro::Task<bool> AccessGateSyncManager::runCheck()
{
    // The coroutine frame holds this pointer, so the use case outlives the await.
    const std::shared_ptr<RunAccessGateRemoteSyncUseCase> useCase =
        sl().get<RunAccessGateRemoteSyncUseCase>();
    co_return co_await useCase->execute();
}

} // namespace orvanta
