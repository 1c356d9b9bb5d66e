/*
 * Runs a supplied check in a loop tied to a zero-size widget's life. The constructor starts the
 * coroutine, which shares a stop flag with the widget and holds only a guarded pointer to it. The
 * destructor raises the flag, and the loop looks at it around each await.
 */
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
    fireAndForget(startSync(this, m_loopStop, std::move(check),
                            clock ? std::move(clock) : Clock::system(),
                            heartbeats ? std::move(heartbeats) : heartbeatSlots(), pauseMs));
}

HeartbeatSyncManager::~HeartbeatSyncManager()
{
    // The coroutine's own share of the flag outlives the widget, so it can still read the stop.
    m_loopStop->stop();
}

QCoro::Task<> HeartbeatSyncManager::startSync(QPointer<HeartbeatSyncManager> self,
                                              std::shared_ptr<LoopStop> loopStop, Check check,
                                              std::shared_ptr<Clock> clock,
                                              std::shared_ptr<HeartbeatSlots> heartbeats,
                                              qint64 pauseMs)
{
    int tick = 0;
    // A stopped loop's manager may be inside its destructor: the stop is checked first.
    while (!loopStop->isStopped() && self) {
        ++tick;
        QCoro::Task<> running = check(heartbeats, tick, loopStop);
        co_await running;
        // The widget may have gone during the check, so the counter is touched only after this
        // test.
        if (loopStop->isStopped() || !self) {
            break;
        }
        ++self->m_checksDone;
        QCoro::Task<> pausing = clock->sleepMs(pauseMs, loopStop);
        co_await std::move(pausing);
    }
}

} // namespace orvanta
