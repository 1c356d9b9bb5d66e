#pragma once

#include "src/features/connectivity/presentation/heartbeat_sync_manager.h"

namespace orvanta {

class AppScope;

// Moves the camera's pictures to the open patient for the whole life of the root view: one
// pass, then a pause, for ever. A failing pass is left to the next one.
class GatewayMediaSyncManager : public HeartbeatSyncManager {
    Q_OBJECT
public:
    explicit GatewayMediaSyncManager(QWidget* parent, AppScope* scope = nullptr,
                                     std::shared_ptr<Clock> clock = {},
                                     std::shared_ptr<HeartbeatSlots> heartbeats = {},
                                     qint64 pauseMs = kPauseMs);
};

} // namespace orvanta
