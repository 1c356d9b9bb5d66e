/*
 * Fetches the raw answer from the data source, parses it strictly and copies its outcome into the
 * domain type. Nothing is caught here: a failure of the data source or a FormatException from
 * parsing reaches whoever awaits the task.
 */
#include "src/features/access_gate/data/repositories/access_gate_repository_impl.h"

#include "src/features/access_gate/data/datasources/i_access_gate_remote_data_source.h"
#include "src/features/access_gate/data/models/access_gate_resolve_cloud_response_dto.h"

namespace orvanta {

AccessGateRepositoryImpl::AccessGateRepositoryImpl(
    std::shared_ptr<IAccessGateRemoteDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{}

AccessGateOutcome
AccessGateRepositoryImpl::toOutcome(const AccessGateResolveCloudResponseDto& response)
{
    AccessGateOutcome outcome;
    // An unknown severity does not fail like a wrongly typed field; it becomes none, while the
    // texts, link and hours are still copied.
    outcome.severity = accessGateSeverityFromText(response.outcome.severity);
    outcome.title = response.outcome.displayTitle;
    outcome.message = response.outcome.displayMessage;
    outcome.actionUrl = response.outcome.actionUrl;
    outcome.snoozeHours = response.outcome.warningSnoozeHours;
    return outcome;
}

QCoro::Task<AccessGateOutcome>
AccessGateRepositoryImpl::resolveRemoteAccessGate(QString clientChannel, QString platformKey,
                                                  QString clientVersion, QString serverChannel,
                                                  QString serverPlatform, QString serverVersion)
{
    const QVariantMap json = co_await m_dataSource->resolveAccessGate(
        clientChannel, platformKey, clientVersion, serverChannel, serverPlatform, serverVersion);
    // Parsing comes before mapping, so toOutcome sees just answers whose fields have passed the
    // type checks.
    co_return toOutcome(AccessGateResolveCloudResponseDto::fromJson(json));
}

} // namespace orvanta
