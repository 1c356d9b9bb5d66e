#pragma once

#include "src/features/media/mass_import/domain/usecases/mass_import_transfer_stream.h"

#include <memory>

namespace orvanta {

class GetCurrentIdUseCase;
class ILogRepository;
class UploadMediaUseCase;

// Uploads one group's pictures to one patient, one at a time in list order.
class TransferMediaUseCase {
public:
    static constexpr int kDefaultFinalPauseMs = 750;
    static inline const QString kFileNotFoundMessage = QStringLiteral("Fichier non trouvé");

    TransferMediaUseCase(std::shared_ptr<UploadMediaUseCase> uploadMediaUseCase,
                         std::shared_ptr<GetCurrentIdUseCase> getCurrentIdUseCase,
                         std::shared_ptr<ILogRepository> log,
                         int finalPauseMs = kDefaultFinalPauseMs);

    // A failure of one picture is recorded in the events and the next one goes on; only a
    // missing user id fails the stream. Each file is read whole just before its upload (only a
    // regular file whose content is the picture its name says); every accepted upload goes
    // into receipts, also the one in flight when the transfer is cancelled.
    QCoro::Task<> execute(QList<MassMediaEntity> mediaList, PatientEntity patient,
                          TransferProgressSink sink, TransferCancellation cancellation = {},
                          TransferReceipts receipts = {});

private:
    std::shared_ptr<UploadMediaUseCase> m_uploadMediaUseCase;
    std::shared_ptr<GetCurrentIdUseCase> m_getCurrentIdUseCase;
    std::shared_ptr<ILogRepository> m_log;
    int m_finalPauseMs;
};

} // namespace orvanta
