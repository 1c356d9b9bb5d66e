#pragma once

#include "src/features/media/mass_import/domain/usecases/mass_import_transfer_stream.h"

namespace orvanta {

// Sends the plans one after the other through the transfer function and merges their events
// into one stream counted over all of them.
class TransferMassImportSelectionUseCase {
public:
    explicit TransferMassImportSelectionUseCase(MassImportTransferFunction transferFunction);

    QCoro::Task<> execute(QList<MassImportTransferPlan> plans, TransferProgressSink sink,
                          TransferCancellation cancellation = {}, TransferReceipts receipts = {});

private:
    MassImportTransferFunction m_transferFunction;
};

} // namespace orvanta
