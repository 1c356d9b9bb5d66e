#include "platform/http/responsive_timer.h"

#include <algorithm>

namespace orvanta {

ResponsiveTimer::ResponsiveTimer(QObject* parent)
    : QObject(parent)
{
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &ResponsiveTimer::tick);
}

void ResponsiveTimer::start(int limitMs)
{
    m_limitMs = std::max(limitMs, 1);
    m_tickMs = std::clamp(m_limitMs, 1, kTickMs);
    m_countedMs = 0;
    m_sinceTick.start();
    m_ticker.start(m_tickMs);
}

void ResponsiveTimer::stop()
{
    m_ticker.stop();
}

void ResponsiveTimer::tick()
{
    // A tick that comes late stands for a loop that did not run: it counts as two ticks at most.
    m_countedMs += std::min<qint64>(m_sinceTick.restart(), 2 * m_tickMs);
    if (m_countedMs >= m_limitMs) {
        m_ticker.stop();
        Q_EMIT timeout();
    }
}

} // namespace orvanta
