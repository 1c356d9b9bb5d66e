#pragma once

#include "src/features/media/mass_import/domain/entities/mass_import_transfer_records.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace orvanta {

// Stops a running transfer at its next step; shared by the transfer and whoever listens.
class TransferCancellation {
public:
    void cancel() { *m_cancelled = true; }
    bool isCancelled() const { return *m_cancelled; }

private:
    std::shared_ptr<bool> m_cancelled = std::make_shared<bool>(false);
};

// A transfer's progress stream: the events go to the sink in order; the task ends with the
// stream (after the completed event), fails with its failure, and after a cancellation ends
// without emitting anything more.
using TransferProgressSink = std::function<void(const MassMediaTransferProgressEntity& event)>;

// One group's upload.
using MassImportTransferFunction =
    std::function<QCoro::Task<>(QList<MassMediaEntity> mediaList, PatientEntity patient,
                                TransferProgressSink sink, TransferCancellation cancellation)>;

} // namespace orvanta
