#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

namespace orvanta {

class IApiServerRepository;

// Announces the signed-in user to the practice server; failures go to the caller unchanged.
class InitUserUseCase {
public:
    explicit InitUserUseCase(std::shared_ptr<IApiServerRepository> repository);

    QCoro::Task<> execute(QString userId);

private:
    std::shared_ptr<IApiServerRepository> m_repository;
};

} // namespace orvanta
