#pragma once

#include "platform/time/clock.h"
#include "platform/time/loop_stop.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

// The delays of a BackgroundSchedule.
struct BackgroundScheduleTiming {
    qint64 firstRunDelayMs = 30'000;
    qint64 doneRunDelayMs = 14'400'000;
    qint64 notDoneRunDelayMs = 300'000;
    // A return to the foreground runs at once only this long after start ...
    qint64 foregroundMinSinceStartMs = 30'000;
    // ... and this long after the last run that counted as done.
    qint64 foregroundMinSinceDoneMs = 14'400'000;
};

// When a background job runs: a first run some time after start, then the next one a long
// while after a run that counted as done or a short while after one that did not, and a run at
// once when the application comes back to the foreground after a long pause. The job itself is
// a callback answering whether its run counts as done.
//
// Time comes from the clock given, so tests drive the schedule with a VirtualClock. Timers and
// lifecycle changes arrive on the UI event loop; two runs may overlap (a timed run still
// waiting for its answer and a run on return to the foreground), and each run arms the next
// one afresh when it ends, cancelling whatever timer is pending.
class BackgroundSchedule : public QObject {
    Q_OBJECT
public:
    // Called anew for each run. A coroutine lambda must not use its captures after its first
    // suspension (the schedule may be gone by then): pass them as parameters of a coroutine
    // instead. A run that throws counts as not done; its failure goes on to the unhandled
    // error handler once the next run is armed.
    using Run = std::function<QCoro::Task<bool>()>;

    using Timing = BackgroundScheduleTiming;

    explicit BackgroundSchedule(Run run, std::shared_ptr<Clock> clock = Clock::system(),
                                Timing timing = Timing{}, QObject* parent = nullptr);
    ~BackgroundSchedule() override;

    // Records the start time, follows the application's lifecycle and arms the first run.
    // A second call does nothing.
    void start();
    // Stops following the lifecycle and cancels the pending timer; a run in flight ends
    // without arming another. Also done on destruction.
    void stop();

    // What the lifecycle reports; only Qt::ApplicationActive (back in the foreground) acts.
    void handleApplicationStateChanged(Qt::ApplicationState state);

    bool isStarted() const { return m_started; }
    qint64 startMs() const { return m_startMs; }
    // When the pending timer expires, on the schedule's clock; none when no timer is pending.
    std::optional<qint64> pendingRunAtMs() const { return m_pendingRunAtMs; }
    // The time of the last run that counted as done.
    std::optional<qint64> lastDoneMs() const { return m_lastDoneMs; }
    int runsStarted() const { return m_runsStarted; }
    int runsInFlight() const { return m_runsInFlight; }
    const Timing& timing() const { return m_timing; }

Q_SIGNALS:
    void runStarted();
    void runFinished(bool done);

private:
    void scheduleIn(qint64 delayMs);
    void cancelPending();
    void startRun();
    QCoro::Task<> waitThenRun(quint64 generation, qint64 delayMs);
    QCoro::Task<> runOnce();

    Run m_run;
    std::shared_ptr<Clock> m_clock;
    Timing m_timing;
    bool m_started = false;
    bool m_stopped = false;
    qint64 m_startMs = 0;
    std::optional<qint64> m_pendingRunAtMs;
    std::optional<qint64> m_lastDoneMs;
    // Bumped by every cancellation: a timer that wakes with an older value does nothing.
    quint64 m_timerGeneration = 0;
    int m_runsStarted = 0;
    int m_runsInFlight = 0;
    QMetaObject::Connection m_lifecycleConnection;
    // Ends every pending wait when the schedule stops, cancelled ones included.
    std::shared_ptr<LoopStop> m_loopStop = std::make_shared<LoopStop>();
};

} // namespace orvanta
