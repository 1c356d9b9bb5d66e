#pragma once

#include <QString>

#include <memory>

namespace orvanta {

class CurrentUserService;
class GetForcedUserIdUseCase;
class IAuthRepository;

// The user id that every practice-server call carries: the held id when it is not empty, else
// the forced id (an empty one included), else the cloud user's e-mail; otherwise throws
// NotAuthenticatedException. Synchronous; a held id answers without touching the file system.
class GetCurrentIdUseCase {
public:
    GetCurrentIdUseCase(std::shared_ptr<GetForcedUserIdUseCase> getForcedUserIdUseCase,
                        std::shared_ptr<CurrentUserService> currentUserService,
                        std::shared_ptr<IAuthRepository> repository);

    QString execute() const;

private:
    std::shared_ptr<GetForcedUserIdUseCase> m_getForcedUserIdUseCase;
    std::shared_ptr<CurrentUserService> m_currentUserService;
    std::shared_ptr<IAuthRepository> m_repository;
};

} // namespace orvanta
