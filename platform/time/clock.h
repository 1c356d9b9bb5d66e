#pragma once

#include <QDateTime>
#include <QObject>

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace orvanta {

class LoopStop;

// Time for loops and schedules; tests swap in a VirtualClock and run in milliseconds.
class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }
    // Completes once the clock has advanced by at least delayMs, or as soon as `stop` (when
    // given) is stopped, at once when it already is.
    virtual QCoro::Task<> sleepMs(qint64 delayMs, std::shared_ptr<LoopStop> stop) = 0;
    QCoro::Task<> sleepMs(qint64 delayMs) { return sleepMs(delayMs, nullptr); }

    static std::shared_ptr<Clock> system();
};

class SystemClock : public Clock {
public:
    using Clock::sleepMs;
    qint64 nowMs() const override;
    QCoro::Task<> sleepMs(qint64 delayMs, std::shared_ptr<LoopStop> stop) override;
};

// A clock that moves only when told to; sleepers wake in order of their wake-up time.
class VirtualClock : public QObject, public Clock {
    Q_OBJECT
public:
    using Clock::sleepMs;

    explicit VirtualClock(qint64 startMs = 1'700'000'000'000, QObject* parent = nullptr);

    qint64 nowMs() const override { return m_nowMs; }
    QCoro::Task<> sleepMs(qint64 delayMs, std::shared_ptr<LoopStop> stop) override;

    // Advances time step by step, waking every sleeper whose time has come and letting the
    // event loop run after each wake-up.
    void advanceMs(qint64 deltaMs);
    int sleeperCount() const { return static_cast<int>(m_wakeTimesMs.size()); }

Q_SIGNALS:
    void advanced();

private:
    qint64 m_nowMs = 0;
    std::vector<qint64> m_wakeTimesMs;
};

} // namespace orvanta
