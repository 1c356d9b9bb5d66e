#pragma once

#include "platform/time/background_schedule.h"

#include <QWidget>

#include <memory>

namespace orvanta {

class Clock;

// Runs the access gate check on its schedule for the whole life of the root view: 30 s after
// start, then 4 h after a check that received an outcome or 5 min after one that did not, and
// at once on return to the foreground after a long pause. Draws nothing.
class AccessGateSyncManager : public QWidget {
    Q_OBJECT
public:
    explicit AccessGateSyncManager(
        QWidget* parent, std::shared_ptr<Clock> clock = {},
        BackgroundSchedule::Timing timing = BackgroundSchedule::Timing{});

    BackgroundSchedule* schedule() const { return m_schedule; }

    // One check through the service locator's use case; true when an outcome arrived.
    static QCoro::Task<bool> runCheck();

private:
    BackgroundSchedule* m_schedule = nullptr;
};

} // namespace orvanta
