#include "src/features/connectivity/presentation/heartbeat_sync_manager.h"

#include "platform/async/fire_and_forget.h"
#include "src/features/connectivity/presentation/state/heartbeat_slots.h"

namespace orvanta {

HeartbeatSyncManager::HeartbeatSyncManager(QWidget* parent, const QString& name, Check check,
                                           std::shared_ptr<Clock> clock,
                                           std::shared_ptr<HeartbeatSlots> heartbeats,
                                           qint64 pauseMs)
    : QWidget(parent)
{
    setObjectName(name);
    setFixedSize(0, 0);
    fireAndForget(startSync(this, std::move(check), clock ? std::move(clock) : Clock::system(),
                            heartbeats ? std::move(heartbeats) : heartbeatSlots(), pauseMs));
}

QCoro::Task<> HeartbeatSyncManager::startSync(QPointer<HeartbeatSyncManager> self, Check check,
                                              std::shared_ptr<Clock> clock,
                                              std::shared_ptr<HeartbeatSlots> heartbeats,
                                              qint64 pauseMs)
{
    int tick = 0;
    while (self) {
        ++tick;
        QCoro::Task<> running = check(heartbeats, tick);
        co_await running;
        if (!self) {
            break;
        }
        ++self->m_checksDone;
        co_await clock->sleepMs(pauseMs);
    }
}

} // namespace orvanta
