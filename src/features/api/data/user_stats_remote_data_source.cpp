/*
 * Sends a finished report to the cloud function, and offers the same call to the domain through a
 * repository that only forwards it. Failure is told by exception alone: a missing user is refused
 * before any request, and a status other than 200 throws with the body in the text.
 */
#include "src/features/api/data/user_stats_remote_data_source.h"

#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_functions.h"
#include "src/core/utils/plain_exception.h"

namespace orvanta {

QCoro::Task<> UserStatsRemoteDataSource::updateUserStats(UserStatsEntity entity)
{
    if (!CloudAuth::instance()->currentUser()) {
        throw PlainException(QStringLiteral("User not authenticated"));
    }
    const std::optional<QString> idToken =
        co_await CloudAuth::instance()->getIdToken(/*forceRefresh=*/false);
    const CloudFunctionResponse response = co_await CloudFunctions::instance()->post(
        QString::fromLatin1(kFunctionName), entity.toRequestBody(), idToken.value_or(QString()));
    if (response.statusCode != 200) {
        throw PlainException(QStringLiteral("API returned status ") +
                             QString::number(response.statusCode) + QStringLiteral(": ") +
                             QString::fromUtf8(response.body));
    }
}

UserStatsRepositoryImpl::UserStatsRepositoryImpl(
    std::shared_ptr<IUserStatsRemoteDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{}

QCoro::Task<> UserStatsRepositoryImpl::updateUserStats(UserStatsEntity entity)
{
    // The local copy keeps the data source alive while the call is suspended, even if the
    // repository goes.
    const std::shared_ptr<IUserStatsRemoteDataSource> dataSource = m_dataSource;
    co_await dataSource->updateUserStats(std::move(entity));
}

} // namespace orvanta
