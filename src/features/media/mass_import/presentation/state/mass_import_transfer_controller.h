#pragma once

#include "platform/state/state_notifier.h"
#include "src/features/media/mass_import/presentation/state/mass_import_transfer_state.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvanta {

class IMassImportApplicationService;

// The transfer as the page follows it. When it is discarded during a transfer (the page went
// away), the transfer stops at its next step.
class MassImportTransferController
    : public StateNotifier<MassImportTransferState>,
      public std::enable_shared_from_this<MassImportTransferController> {
public:
    static inline const QString kNoResult =
        QStringLiteral("Aucun résultat de transfert disponible.");

    explicit MassImportTransferController(std::shared_ptr<IMassImportApplicationService> service);
    ~MassImportTransferController() override;

    // Nothing when the transfer ended with a result, else the error state's message. A thrown
    // failure is set as the error state and passed on.
    QCoro::Task<std::optional<QString>> startTransfer();
    // Answers the paths whose deletion failed; ends in idle.
    QCoro::Task<QStringList> finalizeTransfer(bool deleteTransferred);

private:
    std::shared_ptr<IMassImportApplicationService> m_service;
    bool m_transferring = false;
};

} // namespace orvanta
