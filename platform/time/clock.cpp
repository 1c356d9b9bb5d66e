#include "platform/time/clock.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTimer>

#include <algorithm>

namespace orvanta {

std::shared_ptr<Clock> Clock::system()
{
    static auto clock = std::make_shared<SystemClock>();
    return clock;
}

qint64 SystemClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

QCoro::Task<> SystemClock::sleepMs(qint64 delayMs)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(std::max<qint64>(0, delayMs)));
}

VirtualClock::VirtualClock(qint64 startMs, QObject* parent)
    : QObject(parent)
    , m_nowMs(startMs)
{}

QCoro::Task<> VirtualClock::sleepMs(qint64 delayMs)
{
    const qint64 wakeMs = m_nowMs + std::max<qint64>(0, delayMs);
    m_wakeTimesMs.push_back(wakeMs);
    while (m_nowMs < wakeMs) {
        co_await qCoro(this, &VirtualClock::advanced);
    }
    auto it = std::find(m_wakeTimesMs.begin(), m_wakeTimesMs.end(), wakeMs);
    if (it != m_wakeTimesMs.end()) {
        m_wakeTimesMs.erase(it);
    }
}

void VirtualClock::advanceMs(qint64 deltaMs)
{
    const qint64 targetMs = m_nowMs + deltaMs;
    while (true) {
        QCoreApplication::processEvents();
        qint64 nextMs = targetMs;
        for (qint64 wake : m_wakeTimesMs) {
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
