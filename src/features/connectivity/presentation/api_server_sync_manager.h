#pragma once

#include "src/features/connectivity/presentation/heartbeat_sync_manager.h"

namespace orvanta {

// Polls the practice server's status for the whole life of the root view: one check at once,
// then a pause after each check, for ever.
class ApiServerSyncManager : public HeartbeatSyncManager {
    Q_OBJECT
public:
    explicit ApiServerSyncManager(QWidget* parent, std::shared_ptr<Clock> clock = {},
                                  std::shared_ptr<HeartbeatSlots> heartbeats = {},
                                  qint64 pauseMs = kPauseMs);

private:
    static QCoro::Task<> check(std::shared_ptr<HeartbeatSlots> heartbeats, int tick,
                               std::shared_ptr<LoopStop> stop);
};

} // namespace orvanta
