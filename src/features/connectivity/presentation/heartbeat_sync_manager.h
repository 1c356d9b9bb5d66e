#pragma once

#include "platform/time/clock.h"
#include "platform/time/loop_stop.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace orvanta {

struct HeartbeatSlots;

// A monitor of the root view: one check, then a pause, for as long as it lives. Checks never
// overlap. Draws nothing.
class HeartbeatSyncManager : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kPauseMs = 1000;

    // One check; tick counts the checks from 1. `stop` is stopped when the monitor goes: a check
    // that waits on something slow ends its wait then.
    using Check = std::function<QCoro::Task<>(std::shared_ptr<HeartbeatSlots> heartbeats, int tick,
                                              std::shared_ptr<LoopStop> stop)>;

    HeartbeatSyncManager(QWidget* parent, const QString& name, Check check,
                         std::shared_ptr<Clock> clock, std::shared_ptr<HeartbeatSlots> heartbeats,
                         qint64 pauseMs);
    ~HeartbeatSyncManager() override;

    int checksDone() const { return m_checksDone; }

private:
    static QCoro::Task<> startSync(QPointer<HeartbeatSyncManager> self,
                                   std::shared_ptr<LoopStop> loopStop, Check check,
                                   std::shared_ptr<Clock> clock,
                                   std::shared_ptr<HeartbeatSlots> heartbeats, qint64 pauseMs);

    int m_checksDone = 0;
    std::shared_ptr<LoopStop> m_loopStop = std::make_shared<LoopStop>();
};

} // namespace orvanta
