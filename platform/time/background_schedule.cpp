/*
 * Repeats a callback on a timer: wait, run, then wait again for a time that depends on whether the
 * run answered true. Returning to the foreground can start a run early. A replaced wait is
 * outdated by raising a generation number, which it compares on waking. The coroutines can outlive
 * the schedule, so after a suspension they reach it through a QPointer, and the waiting one holds
 * the clock and stop flag itself.
 */
#include "platform/time/background_schedule.h"

#include "platform/async/fire_and_forget.h"

#include <QGuiApplication>
#include <QPointer>

namespace orvanta {

BackgroundSchedule::BackgroundSchedule(Run run, std::shared_ptr<Clock> clock, Timing timing,
                                       QObject* parent)
    : QObject(parent)
    , m_run(std::move(run))
    , m_clock(clock ? std::move(clock) : Clock::system())
    , m_timing(timing)
{}

BackgroundSchedule::~BackgroundSchedule()
{
    stop();
}

void BackgroundSchedule::start()
{
    // A stopped schedule cannot be started again.
    if (m_started || m_stopped) {
        return;
    }
    m_started = true;
    m_startMs = m_clock->nowMs();
    // Without a GUI application there is no foreground state to follow, and the timer alone drives
    // the runs.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_lifecycleConnection = connect(application, &QGuiApplication::applicationStateChanged,
                                        this, &BackgroundSchedule::handleApplicationStateChanged);
    }
    scheduleIn(m_timing.firstRunDelayMs);
}

void BackgroundSchedule::stop()
{
    if (m_stopped) {
        return;
    }
    m_stopped = true;
    disconnect(m_lifecycleConnection);
    cancelPending();
    m_loopStop->stop();
}

void BackgroundSchedule::handleApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive || !m_started || m_stopped) {
        return;
    }
    const qint64 nowMs = m_clock->nowMs();
    if (nowMs - m_startMs < m_timing.foregroundMinSinceStartMs) {
        return; // the first run is still pending
    }
    // Only a run that answered true sets this time; a failed one does not push the limit back.
    if (m_lastDoneMs && nowMs - *m_lastDoneMs < m_timing.foregroundMinSinceDoneMs) {
        return;
    }
    // Otherwise the pending wait would start a further run beside this one.
    cancelPending();
    startRun();
}

void BackgroundSchedule::scheduleIn(qint64 delayMs)
{
    cancelPending();
    if (m_stopped) {
        return;
    }
    // Read after the cancel above: with the number raised from 4 to 5, this wait carries 5, while
    // one still asleep with 4 wakes and leaves.
    const quint64 generation = m_timerGeneration;
    m_pendingRunAtMs = m_clock->nowMs() + delayMs;
    fireAndForget(waitThenRun(generation, delayMs));
}

void BackgroundSchedule::cancelPending()
{
    ++m_timerGeneration;
    m_pendingRunAtMs.reset();
}

void BackgroundSchedule::startRun()
{
    fireAndForget(runOnce());
}

QCoro::Task<> BackgroundSchedule::waitThenRun(quint64 generation, qint64 delayMs)
{
    QPointer<BackgroundSchedule> self(this);
    // Held by the frame: the schedule may be destroyed while the clock sleeps.
    const std::shared_ptr<Clock> clock = m_clock;
    const std::shared_ptr<LoopStop> loopStop = m_loopStop;
    QCoro::Task<> sleeping = clock->sleepMs(delayMs, loopStop);
    co_await std::move(sleeping);
    // A stopped schedule may be inside its destructor.
    if (loopStop->isStopped() || !self || self->m_timerGeneration != generation) {
        co_return;
    }
    self->m_pendingRunAtMs.reset();
    self->startRun();
}

QCoro::Task<> BackgroundSchedule::runOnce()
{
    QPointer<BackgroundSchedule> self(this);
    ++m_runsStarted;
    ++m_runsInFlight;
    Q_EMIT runStarted();

    bool done = false;
    std::exception_ptr failure;
    try {
        // The callback's task is created here and owned by this frame.
        QCoro::Task<bool> run = m_run();
        done = co_await std::move(run);
    } catch (...) {
        // Kept until the counters and the next wait are settled, so a throwing callback does not
        // end the schedule; it counts as not done.
        failure = std::current_exception();
        done = false;
    }

    // The callback may have outlasted the schedule.
    if (self) {
        --self->m_runsInFlight;
        if (done) {
            self->m_lastDoneMs = self->m_clock->nowMs();
        }
        if (!self->m_stopped) {
            self->scheduleIn(done ? self->m_timing.doneRunDelayMs
                                  : self->m_timing.notDoneRunDelayMs);
        }
        Q_EMIT self->runFinished(done);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace orvanta
