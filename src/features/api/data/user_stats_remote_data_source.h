#pragma once

#include "src/features/api/domain/repositories/i_user_stats_repository.h"

#include <memory>

namespace orvanta {

// POSTs the report to the cloud function "updateUserStatsWithDaily" with the signed-in user's
// ID token (not forced to refresh). Status 200 is done; another status of the 200 range fails
// with "API returned status <status>: <body>".
class UserStatsRemoteDataSource : public IUserStatsRemoteDataSource {
public:
    static constexpr const char* kFunctionName = "updateUserStatsWithDaily";
    QCoro::Task<> updateUserStats(UserStatsEntity entity) override;
};

class UserStatsRepositoryImpl : public IUserStatsRepository {
public:
    explicit UserStatsRepositoryImpl(std::shared_ptr<IUserStatsRemoteDataSource> dataSource);
    QCoro::Task<> updateUserStats(UserStatsEntity entity) override;

private:
    std::shared_ptr<IUserStatsRemoteDataSource> m_dataSource;
};

} // namespace orvanta
