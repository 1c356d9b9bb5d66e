#pragma once

#include <QCoroTask>

#include <memory>

namespace orvanta {

class CurrentUserService;
class IAuthRepository;

// Signs out of the cloud, deletes the stored token, then empties the held id. A failure leaves
// the held id as it was.
class LogoutUseCase {
public:
    LogoutUseCase(std::shared_ptr<IAuthRepository> repository,
                  std::shared_ptr<CurrentUserService> currentUserService);

    QCoro::Task<> execute();

private:
    std::shared_ptr<IAuthRepository> m_repository;
    std::shared_ptr<CurrentUserService> m_currentUserService;
};

} // namespace orvanta
