/*
 * Signs in through the repository, then records the cloud user's e-mail as the held id. A login
 * that throws ends the coroutine before that, leaving the held id as it was.
 */
#include "src/features/auth/domain/usecases/login_use_case.h"

#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/domain/repositories/i_auth_repository.h"

namespace orvanta {

LoginUseCase::LoginUseCase(std::shared_ptr<IAuthRepository> repository,
                           std::shared_ptr<CurrentUserService> currentUserService)
    : m_repository(std::move(repository))
    , m_currentUserService(std::move(currentUserService))
{}

QCoro::Task<> LoginUseCase::execute(QString email, QString password)
{
    // Copies in the frame keep both objects alive across the suspension, even if the use case is
    // destroyed.
    const std::shared_ptr<IAuthRepository> repository = m_repository;
    const std::shared_ptr<CurrentUserService> currentUserService = m_currentUserService;

    co_await repository->login(std::move(email), std::move(password));
    const std::optional<QString> cloudEmail = repository->getCurrentUserEmail();
    if (cloudEmail) {
        // This emits userSwitched when a different, non-empty id was held.
        currentUserService->setUserId(*cloudEmail);
    }
}

} // namespace orvanta
