/*
 * Gives the addresses of a picture by handing its id, with the patient and user ids, to the
 * matching repository call. The three getters differ only in the form they ask for. None of them
 * catches anything, so an exception from the repository reaches the caller, and no log is
 * involved.
 */
#include "src/features/media/domain/usecases/get_media_url_use_case.h"

#include "src/features/api_server/domain/repositories/i_api_server_repository.h"

namespace orvanta {

GetMediaUrlUseCase::GetMediaUrlUseCase(std::shared_ptr<IApiServerRepository> repository)
    : m_repository(std::move(repository))
{}

QString GetMediaUrlUseCase::getThumbnailUrl(const MediaEntity& media, const QString& patientId,
                                            const QString& userId) const
{
    return m_repository->getThumbnailUrl(media.id, patientId, userId);
}

QString GetMediaUrlUseCase::getPreviewUrl(const MediaEntity& media, const QString& patientId,
                                          const QString& userId) const
{
    return m_repository->getPreviewUrl(media.id, patientId, userId);
}

QString GetMediaUrlUseCase::getRawUrl(const MediaEntity& media, const QString& patientId,
                                      const QString& userId) const
{
    return m_repository->getRawUrl(media.id, patientId, userId);
}

} // namespace orvanta
