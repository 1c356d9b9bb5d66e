#pragma once

#include "platform/state/app_scope.h"
#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>

namespace orvanta {

class DeleteMediaUseCase;
class PatientLocalUpdateService;
class UploadEditedMediaUseCase;
class UploadMediaUseCase;

// Picture changes: the server first, then the patient's picture list (made when it does not
// exist yet), then the patient's date (now, in UTC). A failing server call reaches the caller
// and changes nothing.
class MediaApplicationService {
public:
    MediaApplicationService(std::shared_ptr<UploadMediaUseCase> uploadMediaUseCase,
                            std::shared_ptr<UploadEditedMediaUseCase> uploadEditedMediaUseCase,
                            std::shared_ptr<DeleteMediaUseCase> deleteMediaUseCase,
                            std::shared_ptr<PatientLocalUpdateService> patientLocalUpdateService);

    QCoro::Task<MediaEntity> uploadMedia(QByteArray bytes, QString fileName, PatientEntity patient,
                                         AppScope& scope, QString userId);
    QCoro::Task<MediaEntity> uploadEditedMedia(QByteArray bytes, MediaEntity media,
                                               PatientEntity patient, AppScope& scope,
                                               QString userId);
    QCoro::Task<> deleteMedia(MediaEntity media, PatientEntity patient, AppScope& scope,
                              QString userId);

private:
    std::shared_ptr<UploadMediaUseCase> m_uploadMediaUseCase;
    std::shared_ptr<UploadEditedMediaUseCase> m_uploadEditedMediaUseCase;
    std::shared_ptr<DeleteMediaUseCase> m_deleteMediaUseCase;
    std::shared_ptr<PatientLocalUpdateService> m_patientLocalUpdateService;
};

} // namespace orvanta
