/*
 * Turns a deletion request into one repository call keyed by the picture's id, and passes the
 * resulting task to logFailure together with the log and the message for a failure. Of the
 * picture, nothing but its id is used.
 */
#include "src/features/media/domain/usecases/delete_media_use_case.h"

#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/log/domain/utils/log_failure.h"

namespace orvanta {

DeleteMediaUseCase::DeleteMediaUseCase(std::shared_ptr<IApiServerRepository> repository,
                                       std::shared_ptr<ILogRepository> log)
    : m_repository(std::move(repository))
    , m_log(std::move(log))
{}

QCoro::Task<> DeleteMediaUseCase::execute(MediaEntity media, QString patientId, QString userId)
{
    return logFailure(m_log, QStringLiteral("Error deleting media"),
                      m_repository->deleteMedia(media.id, patientId, userId));
}

} // namespace orvanta
