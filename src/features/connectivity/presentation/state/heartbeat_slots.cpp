/*
 * Keeps the process's one set of heartbeat slots behind a function-local static and creates it on
 * demand.
 */
#include "src/features/connectivity/presentation/state/heartbeat_slots.h"

namespace orvanta {

namespace {
std::shared_ptr<HeartbeatSlots>& slotsHolder()
{
    static std::shared_ptr<HeartbeatSlots> heartbeats;
    return heartbeats;
}
} // namespace

std::shared_ptr<HeartbeatSlots> heartbeatSlots()
{
    std::shared_ptr<HeartbeatSlots>& heartbeats = slotsHolder();
    if (!heartbeats) {
        heartbeats = std::make_shared<HeartbeatSlots>();
    }
    return heartbeats;
}

void resetHeartbeatSlotsForTesting()
{
    // Code that already holds the old set keeps it alive and unchanged.
    slotsHolder().reset();
}

} // namespace orvanta
