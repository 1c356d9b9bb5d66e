#pragma once

#include "platform/time/background_schedule.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace orvanta {

class Clock;

// Sends the usage statistics on the background schedule for the whole life of the root view:
// 30 s after start, then 4 h after a run that did not fail (also when nothing was sent) or
// 5 min after one that failed, and at once on return to the foreground after a long pause.
// Draws nothing.
class UserStatsSyncManager : public QWidget {
    Q_OBJECT
public:
    static inline const QString kErrorMessage =
        QStringLiteral("UserStatsSyncManager: Error syncing stats (retrying in 5min)");

    explicit UserStatsSyncManager(QWidget* parent, std::shared_ptr<Clock> clock = {},
                                  BackgroundSchedule::Timing timing = BackgroundSchedule::Timing{});

    BackgroundSchedule* schedule() const { return m_schedule; }

private:
    // One run: true unless the report failed.
    static QCoro::Task<bool> runOnce(QPointer<UserStatsSyncManager> self);

    BackgroundSchedule* m_schedule = nullptr;
};

} // namespace orvanta
