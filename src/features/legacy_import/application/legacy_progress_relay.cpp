/*
 * Hands the newest progress step from a worker to an observer: post() overwrites the waiting step
 * under the mutex, and deliver(), run by the timer or by flush(), takes each waiting step at most
 * once.
 */
#include "src/features/legacy_import/application/legacy_progress_relay.h"

#include <QMutexLocker>

#include <utility>

namespace orvanta {

LegacyProgressRelay::LegacyProgressRelay(LegacyImportObserver observer)
    : m_observer(std::move(observer))
{
    m_ticker.setInterval(kReportIntervalMs);
    m_ticker.callOnTimeout([this]() { deliver(); });
    m_ticker.start();
}

void LegacyProgressRelay::post(double progress, const QString& statusMessage)
{
    const QMutexLocker locker(&m_mutex);
    m_progress = progress;
    m_statusMessage = statusMessage;
    m_pending = true;
}

void LegacyProgressRelay::flush()
{
    deliver();
}

void LegacyProgressRelay::deliver()
{
    // Checked before the pending step, so that abandonment reaches stopped() even when the worker
    // has posted nothing new.
    if (m_observer.abandoned()) {
        m_stopped = true;
        return;
    }
    double progress = 0;
    QString statusMessage;
    {
        const QMutexLocker locker(&m_mutex);
        if (!std::exchange(m_pending, false)) {
            return;
        }
        progress = m_progress;
        statusMessage = std::move(m_statusMessage);
    }
    // Reported after the lock is released, so that post() does not wait for the observer.
    m_observer.report(progress, statusMessage);
}

} // namespace orvanta
