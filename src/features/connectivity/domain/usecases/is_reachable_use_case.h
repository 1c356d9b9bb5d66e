#pragma once

#include <QCoroTask>

#include <memory>

namespace orvanta {

class IAccessPointRepository;
class LoopStop;

// Whether the configured access point answers; false, without asking anything, while no
// access point address is configured.
class IsReachableUseCase {
public:
    explicit IsReachableUseCase(std::shared_ptr<IAccessPointRepository> repository);

    QCoro::Task<bool> execute(std::shared_ptr<LoopStop> stop = nullptr);

private:
    std::shared_ptr<IAccessPointRepository> m_repository;
};

} // namespace orvanta
