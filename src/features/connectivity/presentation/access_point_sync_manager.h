#pragma once

#include "src/features/connectivity/presentation/heartbeat_sync_manager.h"

namespace orvanta {

// Pings the Wi-Fi access point for the whole life of the root view: one check, then a pause,
// for ever. A failing check is printed to the debug console with its tick.
class AccessPointSyncManager : public HeartbeatSyncManager {
    Q_OBJECT
public:
    explicit AccessPointSyncManager(QWidget* parent, std::shared_ptr<Clock> clock = {},
                                    std::shared_ptr<HeartbeatSlots> heartbeats = {},
                                    qint64 pauseMs = kPauseMs);

private:
    static QCoro::Task<> check(std::shared_ptr<HeartbeatSlots> heartbeats, int tick,
                               std::shared_ptr<LoopStop> stop);
};

} // namespace orvanta
