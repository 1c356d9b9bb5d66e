#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

namespace orvanta {

class CurrentUserService;
class IAuthRepository;

// E-mail sign-in; the cloud's e-mail of the signed-in user becomes the held id. The caller
// passes both texts trimmed.
class LoginUseCase {
public:
    LoginUseCase(std::shared_ptr<IAuthRepository> repository,
                 std::shared_ptr<CurrentUserService> currentUserService);

    QCoro::Task<> execute(QString email, QString password);

private:
    std::shared_ptr<IAuthRepository> m_repository;
    std::shared_ptr<CurrentUserService> m_currentUserService;
};

} // namespace orvanta
