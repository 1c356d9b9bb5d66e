#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace orvanta::testing {

// Keeps this thread busy for a moment, as applying a real event does.
inline void workFor(qint64 us)
{
    QElapsedTimer spent;
    spent.start();
    while (spent.nsecsElapsed() < us * 1000) {
    }
}

// The peak resident memory of this process so far, in MiB.
inline qint64 peakResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
        }
    }
    return -1;
}

// Ticks on this thread's event loop as often as it turns and keeps the longest interval
// between two ticks, as the time on the wall and as the processor time this thread used in
// it: on a loaded machine an interval can be long while the thread waited for a processor, not
// worked.
class EventLoopGaps {
public:
    EventLoopGaps()
    {
        m_ticker.setInterval(0);
        QObject::connect(&m_ticker, &QTimer::timeout, &m_ticker, [this]() { tick(); });
    }

    void start()
    {
        m_longestUs = 0;
        m_mostProcessorUs = 0;
        m_wall.start();
        m_processorAtTickUs = processorUs();
        m_ticker.start();
    }
    void stop() { m_ticker.stop(); }

    qint64 longestUs() const { return m_longestUs; }
    qint64 mostProcessorUs() const { return m_mostProcessorUs; }

    // The processor time this thread has used, in microseconds.
    static qint64 processorUs()
    {
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        return static_cast<qint64>(cpu.tv_sec) * 1000000 + cpu.tv_nsec / 1000;
    }

private:
    void tick()
    {
        const qint64 nowProcessorUs = processorUs();
        m_longestUs = std::max(m_longestUs, m_wall.nsecsElapsed() / 1000);
        m_mostProcessorUs = std::max(m_mostProcessorUs, nowProcessorUs - m_processorAtTickUs);
        m_wall.restart();
        m_processorAtTickUs = nowProcessorUs;
    }

    QTimer m_ticker;
    QElapsedTimer m_wall;
    qint64 m_processorAtTickUs = 0;
    qint64 m_longestUs = 0;
    qint64 m_mostProcessorUs = 0;
};

} // namespace orvanta::testing
