/*
 * Carries each picture change through three steps: a use case is awaited, the patient's picture
 * list is adjusted, and the patient's date is renewed. The last two steps run only after the
 * awaited call has succeeded, since an exception from it leaves the coroutine first. The scope is
 * held by reference across the wait, so it must outlive the returned task, while the other
 * arguments are copies kept by the coroutine.
 */
#include "src/features/media/application/media_application_service.h"

#include "src/features/media/domain/usecases/delete_media_use_case.h"
#include "src/features/media/domain/usecases/upload_edited_media_use_case.h"
#include "src/features/media/domain/usecases/upload_media_use_case.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/patient/application/patient_local_update_service.h"

#include <QDateTime>

namespace orvanta {

MediaApplicationService::MediaApplicationService(
    std::shared_ptr<UploadMediaUseCase> uploadMediaUseCase,
    std::shared_ptr<UploadEditedMediaUseCase> uploadEditedMediaUseCase,
    std::shared_ptr<DeleteMediaUseCase> deleteMediaUseCase,
    std::shared_ptr<PatientLocalUpdateService> patientLocalUpdateService)
    : m_uploadMediaUseCase(std::move(uploadMediaUseCase))
    , m_uploadEditedMediaUseCase(std::move(uploadEditedMediaUseCase))
    , m_deleteMediaUseCase(std::move(deleteMediaUseCase))
    , m_patientLocalUpdateService(std::move(patientLocalUpdateService))
{}

namespace {
// Reads the time when called, which is after the awaited use case, so a long upload is dated by
// its end and not its start.
void redate(PatientLocalUpdateService& service, const PatientEntity& patient, AppScope& scope)
{
    service.updateLastModifiedDate(QDateTime::currentDateTimeUtc(), patient, scope);
}
} // namespace

QCoro::Task<MediaEntity> MediaApplicationService::uploadMedia(QByteArray bytes, QString fileName,
                                                              PatientEntity patient,
                                                              AppScope& scope, QString userId)
{
    // Local copies of the shared pointers keep both objects alive during the wait; nothing after
    // it reads a member, so the service itself may be gone by then.
    const auto useCase = m_uploadMediaUseCase;
    const auto patients = m_patientLocalUpdateService;
    const MediaEntity media =
        co_await useCase->execute(std::move(bytes), fileName, patient.id, userId);
    scope.read(mediaListNotifierProvider(), patient.id)->addMedia(media);
    redate(*patients, patient, scope);
    co_return media;
}

QCoro::Task<MediaEntity> MediaApplicationService::uploadEditedMedia(QByteArray bytes,
                                                                    MediaEntity media,
                                                                    PatientEntity patient,
                                                                    AppScope& scope, QString userId)
{
    const auto useCase = m_uploadEditedMediaUseCase;
    const auto patients = m_patientLocalUpdateService;
    const MediaEntity replacement =
        co_await useCase->execute(std::move(bytes), media.id, patient.id, userId);
    // The list receives the entity from before the edit together with the returned one, since the
    // two can differ in any field.
    scope.read(mediaListNotifierProvider(), patient.id)->updateMedia(media, replacement);
    redate(*patients, patient, scope);
    co_return replacement;
}

QCoro::Task<> MediaApplicationService::deleteMedia(MediaEntity media, PatientEntity patient,
                                                   AppScope& scope, QString userId)
{
    const auto useCase = m_deleteMediaUseCase;
    const auto patients = m_patientLocalUpdateService;
    co_await useCase->execute(media, patient.id, userId);
    // Removal waits for the use case, so a picture whose deletion failed stays in the list.
    scope.read(mediaListNotifierProvider(), patient.id)->removeMedia(media);
    redate(*patients, patient, scope);
}

} // namespace orvanta
