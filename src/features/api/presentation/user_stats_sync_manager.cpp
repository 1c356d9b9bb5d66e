/*
 * Ties the usage report to a background schedule that lives as long as this invisible widget. The
 * schedule calls runOnce(), which reads the window size, runs the use case and turns the outcome
 * into true or false; that answer decides how long the schedule waits. No exception of the use
 * case leaves the run.
 */
#include "src/features/api/presentation/user_stats_sync_manager.h"

#include "platform/async/stack_trace.h"
#include "src/core/di/service_locator.h"
#include "src/features/api/domain/usecases/update_user_stats_use_case.h"
#include "src/features/api_server/domain/exceptions/api_server_exception.h"
#include "src/features/api_server/domain/exceptions/server_configuration_exception.h"
#include "src/features/auth/domain/exceptions/auth_exception.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

namespace orvanta {

UserStatsSyncManager::UserStatsSyncManager(QWidget* parent, std::shared_ptr<Clock> clock,
                                           BackgroundSchedule::Timing timing)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("UserStatsSyncManager"));
    setFixedSize(0, 0);
    // The callback holds a guarded pointer, so a run that starts late sees null instead of a
    // destroyed widget.
    QPointer<UserStatsSyncManager> self(this);
    m_schedule = new BackgroundSchedule([self]() { return runOnce(self); },
                                        clock ? std::move(clock) : Clock::system(), timing, this);
    m_schedule->start();
}

QCoro::Task<bool> UserStatsSyncManager::runOnce(QPointer<UserStatsSyncManager> self)
{
    // The root view's size; nothing once the component is gone.
    const QWidget* root = self ? self->parentWidget() : nullptr;
    // Both sizes are read before the first await; after it the widget is not touched again and may
    // be gone.
    const double widthPx = root ? root->width() : 0;
    const double heightPx = root ? root->height() : 0;
    try {
        const std::shared_ptr<UpdateUserStatsUseCase> useCase = sl().get<UpdateUserStatsUseCase>();
        co_await useCase->execute(heightPx, widthPx);
        // The result of execute() is not looked at: a report that was not due counts as a good
        // run.
        co_return true;
    } catch (const NotAuthenticatedException&) {
    } catch (const ServerConfigurationException&) {
    } catch (const ApiServerException& error) {
        // A 404 is not logged, but like the other caught errors it still ends in false and the
        // shorter wait.
        if (error.statusCode() != 404) {
            sl().get<ILogRepository>()->logException(kErrorMessage, std::current_exception(),
                                                     currentStackTrace());
        }
    } catch (...) {
        sl().get<ILogRepository>()->logException(kErrorMessage, std::current_exception(),
                                                 currentStackTrace());
    }
    co_return false;
}

} // namespace orvanta
