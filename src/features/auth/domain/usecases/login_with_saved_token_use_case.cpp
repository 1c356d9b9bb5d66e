/*
 * Passes the saved-token sign-in on to the repository and hands back its answer unchanged.
 */
#include "src/features/auth/domain/usecases/login_with_saved_token_use_case.h"

#include "src/features/auth/domain/repositories/i_auth_repository.h"

namespace orvanta {

LoginWithSavedTokenUseCase::LoginWithSavedTokenUseCase(std::shared_ptr<IAuthRepository> repository)
    : m_repository(std::move(repository))
{}

QCoro::Task<bool> LoginWithSavedTokenUseCase::execute()
{
    // The copy in the coroutine frame keeps the repository alive across the wait, even if this use
    // case is destroyed meanwhile.
    const std::shared_ptr<IAuthRepository> repository = m_repository;
    co_return co_await repository->loginWithSavedToken();
}

} // namespace orvanta
