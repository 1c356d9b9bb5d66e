/*
 * Uploads the pictures of one patient one at a time and reports progress through the sink. Each
 * picture is announced, read from disk and uploaded; a refusal or a failed upload is added to the
 * error list and logged, and the loop moves on to the next picture. Cancellation is checked before
 * each picture, after each upload and after the final pause, and ends the run without a completed
 * event.
 */
#include "src/features/media/mass_import/domain/usecases/transfer_media_use_case.h"

#include "platform/async/fire_and_forget.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/media/domain/usecases/upload_media_use_case.h"
#include "src/features/media/domain/utils/picture_file_reader.h"

#include <QCoroTimer>
#include <QFileInfo>
#include <QTimer>

#include <exception>

namespace orvanta {

TransferMediaUseCase::TransferMediaUseCase(std::shared_ptr<UploadMediaUseCase> uploadMediaUseCase,
                                           std::shared_ptr<GetCurrentIdUseCase> getCurrentIdUseCase,
                                           std::shared_ptr<ILogRepository> log, int finalPauseMs)
    : m_uploadMediaUseCase(std::move(uploadMediaUseCase))
    , m_getCurrentIdUseCase(std::move(getCurrentIdUseCase))
    , m_log(std::move(log))
    , m_finalPauseMs(finalPauseMs)
{}

QCoro::Task<> TransferMediaUseCase::execute(QList<MassMediaEntity> mediaList, PatientEntity patient,
                                            TransferProgressSink sink,
                                            TransferCancellation cancellation,
                                            TransferReceipts receipts)
{
    if (mediaList.isEmpty()) {
        // The stream still needs its completed event, so an empty list sends one at once, without
        // asking for the user's id or pausing.
        sink(MassMediaTransferProgressEntity{0, 0, std::nullopt, {}, true});
        co_return;
    }
    const QString userId = m_getCurrentIdUseCase->execute();
    QList<MassImportErrorEntity> errors;
    const int total = static_cast<int>(mediaList.size());
    int done = 0;
    sink(MassMediaTransferProgressEntity{done, total, std::nullopt, errors, false});
    for (const MassMediaEntity& media : mediaList) {
        if (cancellation.isCancelled()) {
            co_return;
        }
        const QString fileName = QFileInfo(media.path).fileName();
        sink(MassMediaTransferProgressEntity{done, total, fileName, errors, false});
        PictureFileRead file = PictureFileReader::read(media.path);
        if (file.refusal == PictureFileReader::kFileNotFound) {
            // No event is sent here: the error goes out with the next one, as each carries the
            // full list so far.
            errors.append(MassImportErrorEntity{media.path, kFileNotFoundMessage});
            m_log->logError(QStringLiteral("Fichier non trouvé : ") + media.path +
                            QStringLiteral(", saut du transfert."));
            continue;
        }
        if (!file.ok()) {
            errors.append(MassImportErrorEntity{media.path, *file.refusal});
            m_log->logError(QStringLiteral("Erreur lors du transfert de ") + media.path +
                            QStringLiteral(" : ") + *file.refusal);
            continue;
        }
        // Held until after the catch block so that the cancellation is looked at first: an upload
        // that fails after a cancellation is neither logged nor reported.
        std::exception_ptr failure;
        try {
            co_await m_uploadMediaUseCase->execute(std::move(file.bytes), fileName, patient.id,
                                                   userId);
            // Recorded before the cancellation is looked at: the server has this picture.
            receipts.record(media.path, TransferReceipts::Receipt{patient.id, file.stamp});
        } catch (...) {
            failure = std::current_exception();
        }
        if (cancellation.isCancelled()) {
            co_return;
        }
        if (failure) {
            errors.append(MassImportErrorEntity{media.path, describeException(failure)});
            m_log->logError(QStringLiteral("Erreur lors du transfert de ") + media.path, failure);
            continue;
        }
        // Only accepted uploads count, so with 5 pictures and 2 failures the completed event says
        // 3 of 5.
        ++done;
        sink(MassMediaTransferProgressEntity{done, total, fileName, errors, false});
    }
    // Skipped when nothing was uploaded or the pause is 0 or less. A cancellation during the pause
    // still holds back the completed event.
    if (done > 0 && m_finalPauseMs > 0) {
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(m_finalPauseMs);
        co_await pause;
        if (cancellation.isCancelled()) {
            co_return;
        }
    }
    sink(MassMediaTransferProgressEntity{done, total, std::nullopt, errors, true});
}

} // namespace orvanta
