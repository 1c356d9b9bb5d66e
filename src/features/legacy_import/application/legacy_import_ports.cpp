/*
 * Fills a set of functions for the legacy import: some reach the application's use cases through
 * the service locator, the others read files, the old database and its picture folder directly.
 * The coroutine helpers share one pattern: look up the use case, start its task, then await it.
 * Since the lookup waits for the call, the ports can be built before the use cases are registered.
 * Nothing is caught here, so failures reach whoever awaits.
 */
#include "src/features/legacy_import/application/legacy_import_ports.h"

#include "src/core/di/service_locator.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/media/domain/usecases/delete_media_use_case.h"
#include "src/features/media/domain/usecases/get_medias_use_case.h"
#include "src/features/media/domain/usecases/upload_media_use_case.h"
#include "src/features/patient/domain/usecases/create_patient_use_case.h"
#include "src/features/patient/domain/usecases/get_patients_use_case.h"

namespace orvanta {

namespace {

// Each use case is looked up when it is called and kept alive by its own call.
QCoro::Task<QList<PatientEntity>> loadPatients(QString userId)
{
    // A member coroutine holds only a bare pointer to its object. This local stays in the frame
    // until the await below is over, so the use case cannot be destroyed while its task is
    // suspended; the other helpers do the same.
    const std::shared_ptr<GetPatientsUseCase> useCase = sl().get<GetPatientsUseCase>();
    QCoro::Task<QList<PatientEntity>> loading = useCase->forUserId(std::move(userId));
    co_return co_await std::move(loading);
}

// The ids are taken by value, as in the other helpers: a reference parameter could dangle once the
// coroutine is suspended and its caller has moved on.
QCoro::Task<QList<MediaEntity>> loadMedias(QString patientId, QString userId)
{
    const std::shared_ptr<GetMediasUseCase> useCase = sl().get<GetMediasUseCase>();
    QCoro::Task<QList<MediaEntity>> loading =
        useCase->forPatient(std::move(patientId), std::move(userId));
    co_return co_await std::move(loading);
}

QCoro::Task<PatientEntity> createOnServer(QString firstName, QString lastName, QString userId)
{
    const std::shared_ptr<CreatePatientUseCase> useCase = sl().get<CreatePatientUseCase>();
    QCoro::Task<PatientEntity> creating =
        useCase->execute(std::move(firstName), std::move(lastName), std::move(userId));
    co_return co_await std::move(creating);
}

QCoro::Task<MediaEntity> uploadToServer(QByteArray bytes, QString fileName, QString patientId,
                                        QString userId)
{
    const std::shared_ptr<UploadMediaUseCase> useCase = sl().get<UploadMediaUseCase>();
    QCoro::Task<MediaEntity> uploading = useCase->execute(std::move(bytes), std::move(fileName),
                                                          std::move(patientId), std::move(userId));
    co_return co_await std::move(uploading);
}

QCoro::Task<> deleteFromServer(MediaEntity media, QString patientId, QString userId)
{
    const std::shared_ptr<DeleteMediaUseCase> useCase = sl().get<DeleteMediaUseCase>();
    QCoro::Task<> deleting =
        useCase->execute(std::move(media), std::move(patientId), std::move(userId));
    // There is no value to return, but the await makes this task end only after the deletion has
    // ended and passes on its exception.
    co_await std::move(deleting);
}

} // namespace

LegacyImportPorts LegacyImportPorts::fromServiceLocator()
{
    // None of the functions below captures anything, so the ports can be copied and kept without
    // owning a use case.
    LegacyImportPorts ports;
    ports.currentUserId = []() {
        return sl().get<GetCurrentIdUseCase>()->execute();
    };
    ports.getPatients = loadPatients;
    ports.getMedias = loadMedias;
    ports.createPatient = createOnServer;
    ports.uploadMedia = uploadToServer;
    ports.deleteMedia = deleteFromServer;
    ports.readFile = [](const QString& path) {
        return readRegularFile(path);
    };
    ports.readPatients = LegacyDatabaseReader::readPatients;
    ports.listFolder = LegacyPictureFolder::listFiles;
    return ports;
}

} // namespace orvanta
