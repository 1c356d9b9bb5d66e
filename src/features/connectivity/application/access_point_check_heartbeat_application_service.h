#pragma once

#include <QCoroTask>

#include <memory>

namespace orvanta {

class IsReachableUseCase;
class LoopStop;
class AccessPointHeartbeatController;
struct HeartbeatSlots;

// One access point check: a heartbeat when it answers, nothing otherwise. Never fails.
class AccessPointCheckHeartbeatApplicationService {
public:
    AccessPointCheckHeartbeatApplicationService(
        std::shared_ptr<IsReachableUseCase> isReachable,
        std::shared_ptr<AccessPointHeartbeatController> controller);

    QCoro::Task<> execute(std::shared_ptr<HeartbeatSlots> heartbeats,
                          std::shared_ptr<LoopStop> stop = nullptr);

private:
    std::shared_ptr<IsReachableUseCase> m_isReachable;
    std::shared_ptr<AccessPointHeartbeatController> m_controller;
};

} // namespace orvanta
