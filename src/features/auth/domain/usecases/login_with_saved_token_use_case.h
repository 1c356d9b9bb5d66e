#pragma once

#include <QCoroTask>

#include <memory>

namespace orvanta {

class IAuthRepository;

// The sign-in attempt with the token stored at the last e-mail sign-in.
class LoginWithSavedTokenUseCase {
public:
    explicit LoginWithSavedTokenUseCase(std::shared_ptr<IAuthRepository> repository);

    QCoro::Task<bool> execute();

private:
    std::shared_ptr<IAuthRepository> m_repository;
};

} // namespace orvanta
