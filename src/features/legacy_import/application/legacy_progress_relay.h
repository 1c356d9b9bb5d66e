#pragma once

#include "src/features/legacy_import/application/legacy_import_workflow.h"

#include <QMutex>
#include <QString>
#include <QTimer>

#include <atomic>

namespace orvanta {

// Brings the progress of work done away from the window's thread back to it. The worker notes
// each step; a timer on the window's thread reports the latest one, so a worker that steps
// through 200,000 rows costs the window one report a tick. When the observer no longer wants
// the work, the worker learns it from stopped() and ends early.
//
// Made and destroyed on the window's thread, and kept alive until the worker has returned.
class LegacyProgressRelay {
public:
    static constexpr int kReportIntervalMs = 16;

    explicit LegacyProgressRelay(LegacyImportObserver observer);

    LegacyProgressRelay(const LegacyProgressRelay&) = delete;
    LegacyProgressRelay& operator=(const LegacyProgressRelay&) = delete;

    // From the worker's thread.
    void post(double progress, const QString& statusMessage);
    bool stopped() const { return m_stopped.load(); }

    // On the window's thread, once the worker has returned: reports the step still waiting, so
    // that what the window shows next is never overwritten by an older step.
    void flush();

private:
    void deliver();

    LegacyImportObserver m_observer;
    QTimer m_ticker;
    QMutex m_mutex;
    double m_progress = 0;
    QString m_statusMessage;
    bool m_pending = false;
    std::atomic<bool> m_stopped = false;
};

} // namespace orvanta
