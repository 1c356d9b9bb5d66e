/*
 * Fetches the preview bytes of one picture by its id, through the repository, with logFailure
 * wrapped around the request so that a failure has a log and a message at hand.
 */
#include "src/features/media/domain/usecases/download_media_preview_use_case.h"

#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/log/domain/utils/log_failure.h"
#include "src/features/media/mappers/media_model_to_entity_mapper.h"

namespace orvanta {

DownloadMediaPreviewUseCase::DownloadMediaPreviewUseCase(
    std::shared_ptr<IApiServerRepository> repository, std::shared_ptr<ILogRepository> log)
    : m_repository(std::move(repository))
    , m_log(std::move(log))
{}

QCoro::Task<QByteArray> DownloadMediaPreviewUseCase::execute(MediaEntity media, QString patientId,
                                                             QString userId)
{
    // The wrapped task is returned without a co_await, so this method has no coroutine frame and
    // does not use its object again after returning.
    return logFailure(m_log, QStringLiteral("Error downloading preview media"),
                      m_repository->getPreview(media.id, patientId, userId));
}

} // namespace orvanta
