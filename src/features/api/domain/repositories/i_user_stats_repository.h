/*
 * Two asynchronous interfaces of the same shape: the use case depends on the repository, and the
 * repository on the data source, without knowing the transport.
 */
#pragma once

#include "src/features/api/domain/entities/user_stats_entity.h"

#include <QCoroTask>

namespace orvanta {

class IUserStatsRepository {
public:
    virtual ~IUserStatsRepository() = default;
    virtual QCoro::Task<> updateUserStats(UserStatsEntity entity) = 0;
};

// Sends a report to the cloud.
class IUserStatsRemoteDataSource {
public:
    virtual ~IUserStatsRemoteDataSource() = default;
    virtual QCoro::Task<> updateUserStats(UserStatsEntity entity) = 0;
};

} // namespace orvanta
