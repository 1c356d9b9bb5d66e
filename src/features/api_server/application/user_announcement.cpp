/*
 * Resolves its use cases from the service locator on each call; the lookups and the awaited
 * request share one try block, so a failure in either ends up in the log.
 */
#include "src/features/api_server/application/user_announcement.h"

#include "src/core/di/service_locator.h"
#include "src/features/api_server/domain/usecases/init_user_use_case.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <exception>

namespace orvanta {

QCoro::Task<> announceCurrentUser()
{
    std::exception_ptr failure;
    try {
        const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
        // Held in a local so the use case stays alive while the coroutine is suspended.
        const std::shared_ptr<InitUserUseCase> initUser = sl().get<InitUserUseCase>();
        QCoro::Task<> announce = initUser->execute(userId);
        co_await announce;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        sl().get<ILogRepository>()->logError(
            QStringLiteral("Error initializing user after server configuration"), failure);
    }
}

} // namespace orvanta
