/*
 * Finds the current user's id by asking three sources in turn and stopping at the first that has
 * one. The answer is not written back to the service, so until setUserId() stores an id each call
 * repeats the search.
 */
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"

#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/domain/exceptions/auth_exception.h"
#include "src/features/auth/domain/repositories/i_auth_repository.h"
#include "src/features/auth/domain/usecases/get_forced_user_id_use_case.h"

namespace orvanta {

GetCurrentIdUseCase::GetCurrentIdUseCase(
    std::shared_ptr<GetForcedUserIdUseCase> getForcedUserIdUseCase,
    std::shared_ptr<CurrentUserService> currentUserService,
    std::shared_ptr<IAuthRepository> repository)
    : m_getForcedUserIdUseCase(std::move(getForcedUserIdUseCase))
    , m_currentUserService(std::move(currentUserService))
    , m_repository(std::move(repository))
{}

QString GetCurrentIdUseCase::execute() const
{
    // An empty id, as left by a sign-out, counts as none here and the search goes on.
    if (m_currentUserService->hasUserId()) {
        return *m_currentUserService->userId();
    }
    // Tests whether there is an id, not whether it has text: an empty file answers "" and the
    // e-mail is not asked for.
    if (const std::optional<QString> forcedId = m_getForcedUserIdUseCase->getForcedUserId()) {
        return *forcedId;
    }
    if (const std::optional<QString> email = m_repository->getCurrentUserEmail()) {
        return *email;
    }
    throw NotAuthenticatedException();
}

} // namespace orvanta
