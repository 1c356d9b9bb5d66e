/*
 * Uploads a picture's bytes under a bare file name, then has the server's answer mapped to an
 * entity. The mapper is handed to logFailure along with the upload task, so the caller receives a
 * MediaEntity and not the server's model.
 */
#include "src/features/media/domain/usecases/upload_media_use_case.h"

#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/log/domain/utils/log_failure.h"
#include "src/features/media/mappers/media_model_to_entity_mapper.h"

namespace orvanta {

UploadMediaUseCase::UploadMediaUseCase(std::shared_ptr<IApiServerRepository> repository,
                                       std::shared_ptr<ILogRepository> log)
    : m_repository(std::move(repository))
    , m_log(std::move(log))
{}

QCoro::Task<MediaEntity> UploadMediaUseCase::execute(QByteArray bytes, QString filePath,
                                                     QString patientId, QString userId)
{
    // Section -1 is what follows the last slash: "/a/b/c.jpg" gives "c.jpg", and a path without a
    // slash is kept whole.
    const QString fileName = filePath.section(QLatin1Char('/'), -1);
    return logFailure(m_log, QStringLiteral("Error uploading media"),
                      m_repository->uploadMedia(std::move(bytes), fileName, patientId, userId),
                      &MediaModelToEntityMapper::map);
}

} // namespace orvanta
