/*
 * Puts coroutines to sleep on real time or on a simulated time moved by hand. Either sleep
 * suspends on a WakeUp fired by a signal: a timer's timeout or the virtual clock's advanced, and
 * the stop's stopped signal when a stop is given. Virtual sleepers list their wake times in
 * m_wakeTimesMs, which advanceMs reads to choose its steps.
 */
#include "platform/time/clock.h"

#include "platform/async/wake_up.h"
#include "platform/time/loop_stop.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace orvanta {

namespace {

bool isStopped(const std::shared_ptr<LoopStop>& stop)
{
    return stop && stop->isStopped();
}

void wakeOnStop(const std::shared_ptr<LoopStop>& stop, WakeUp& wake)
{
    if (stop) {
        QObject::connect(stop.get(), &LoopStop::stopped, wake.context(),
                         [&wake]() { wake.wake(); });
    }
}

} // namespace

std::shared_ptr<Clock> Clock::system()
{
    static auto clock = std::make_shared<SystemClock>();
    return clock;
}

qint64 SystemClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

QCoro::Task<> SystemClock::sleepMs(qint64 delayMs, std::shared_ptr<LoopStop> stop)
{
    // A LoopStop emits stopped just once, so a stop that came earlier has to be caught here.
    if (isStopped(stop)) {
        co_return;
    }
    WakeUp wake;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, wake.context(), [&wake]() { wake.wake(); });
    wakeOnStop(stop, wake);
    timer.start(std::chrono::milliseconds(std::max<qint64>(0, delayMs)));
    co_await wake;
}

VirtualClock::VirtualClock(qint64 startMs, QObject* parent)
    : QObject(parent)
    , m_nowMs(startMs)
{}

QCoro::Task<> VirtualClock::sleepMs(qint64 delayMs, std::shared_ptr<LoopStop> stop)
{
    const qint64 wakeMs = m_nowMs + std::max<qint64>(0, delayMs);
    m_wakeTimesMs.push_back(wakeMs);
    // Every step emits advanced, so a sleeper due at 500 that is woken at 200 waits again.
    while (m_nowMs < wakeMs && !isStopped(stop)) {
        WakeUp wake;
        // Queued, as sleepers have always woken: after advanceMs' step, from its event loop.
        QObject::connect(
            this, &VirtualClock::advanced, wake.context(), [&wake]() { wake.wake(); },
            Qt::QueuedConnection);
        wakeOnStop(stop, wake);
        co_await wake;
    }
    // Two sleepers may share a wake time; one entry is erased, which leaves the other's in place.
    auto it = std::find(m_wakeTimesMs.begin(), m_wakeTimesMs.end(), wakeMs);
    if (it != m_wakeTimesMs.end()) {
        m_wakeTimesMs.erase(it);
    }
}

void VirtualClock::advanceMs(qint64 deltaMs)
{
    const qint64 targetMs = m_nowMs + deltaMs;
    while (true) {
        // Lets queued work run first, so that a sleep it begins is listed before the step is
        // chosen.
        QCoreApplication::processEvents();
        qint64 nextMs = targetMs;
        for (qint64 wake : m_wakeTimesMs) {
            // From 0 to a target of 100 with sleepers at 30 and 70, the steps are 30, 70 and 100.
            if (wake > m_nowMs && wake < nextMs) {
                nextMs = wake;
            }
        }
        m_nowMs = nextMs;
        Q_EMIT advanced();
        QCoreApplication::processEvents();
        if (m_nowMs >= targetMs) {
            break;
        }
    }
    QCoreApplication::processEvents();
}

} // namespace orvanta
