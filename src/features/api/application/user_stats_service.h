#pragma once

#include "platform/time/clock.h"
#include "src/features/api/domain/entities/user_stats_entity.h"
#include "src/features/api_server/data/models/user_stats_model.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace orvanta {

// Builds the usage reports. Keeps, for the process, when the last one was built and whether
// one was; the day count lives in the preference store ("lastStatsUpdateDate",
// "daysUsedCount").
class UserStatsService {
public:
    static constexpr qint64 kMinIntervalMs = 5000;

    explicit UserStatsService(std::shared_ptr<Clock> clock = Clock::system());

    // None when no cloud user is signed in, when the last report was built less than 5 s ago,
    // or when building fails (logged).
    QCoro::Task<std::optional<UserStatsEntity>>
    buildUserStatsEntity(UserStatsModel serverStats, double screenWidth, double screenHeight);

    // The machine's model name from the firmware's product name; none when it cannot be read.
    static std::optional<QString> getDeviceModel();

private:
    std::shared_ptr<Clock> m_clock;
    qint64 m_lastBuiltMs = 0;
    bool m_built = false;
};

} // namespace orvanta
