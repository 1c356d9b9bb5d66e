/*
 * Loads a patient's pictures from the server, maps each record to an entity, drops those whose
 * MIME type is not accepted, and sorts the rest. A failure is logged and thrown on to the caller,
 * except a 404, which counts as having no pictures.
 */
#include "src/features/media/domain/usecases/get_medias_use_case.h"

#include "src/features/api_server/domain/exceptions/api_server_exception.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/media/domain/constants/media_constants.h"
#include "src/features/media/domain/utils/media_utils.h"
#include "src/features/media/mappers/media_model_to_entity_mapper.h"

#include <exception>

namespace orvanta {

GetMediasUseCase::GetMediasUseCase(std::shared_ptr<IApiServerRepository> repository,
                                   std::shared_ptr<ILogRepository> log)
    : m_repository(std::move(repository))
    , m_log(std::move(log))
{}

QCoro::Task<QList<MediaEntity>> GetMediasUseCase::forPatient(QString patientId, QString userId)
{
    // Local copies keep both repositories alive across the co_await, even if this object is
    // destroyed while the request is pending.
    const auto repository = m_repository;
    const auto log = m_log;
    QList<MediaModel> models;
    std::exception_ptr failure;
    try {
        models = co_await repository->getMedias(patientId, userId);
    } catch (const ApiServerException& error) {
        // On a 404, failure stays null and models stays empty, so the code below runs through and
        // answers an empty list.
        if (error.statusCode() != 404) {
            failure = std::current_exception();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        log->logError(QStringLiteral("Error loading medias"), failure);
        std::rethrow_exception(failure);
    }
    QList<MediaEntity> medias;
    for (const MediaModel& model : models) {
        MediaEntity media = MediaModelToEntityMapper::map(model);
        if (MediaConstants::isValidMimeType(media.mimeType)) {
            medias.append(std::move(media));
        }
    }
    MediaUtils::sortByDateDesc(medias);
    co_return medias;
}

} // namespace orvanta
