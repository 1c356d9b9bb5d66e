/*
 * Signs out through the repository, waits for the end, then empties the id held by the current
 * user service.
 */
#include "src/features/auth/domain/usecases/logout_use_case.h"

#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/domain/repositories/i_auth_repository.h"

namespace orvanta {

LogoutUseCase::LogoutUseCase(std::shared_ptr<IAuthRepository> repository,
                             std::shared_ptr<CurrentUserService> currentUserService)
    : m_repository(std::move(repository))
    , m_currentUserService(std::move(currentUserService))
{}

QCoro::Task<> LogoutUseCase::execute()
{
    // Both pointers are copied into the coroutine frame, so nothing after the wait reads this
    // object, which may be gone by then.
    const std::shared_ptr<IAuthRepository> repository = m_repository;
    const std::shared_ptr<CurrentUserService> currentUserService = m_currentUserService;

    co_await repository->logout();
    currentUserService->setUserId(QString());
}

} // namespace orvanta
