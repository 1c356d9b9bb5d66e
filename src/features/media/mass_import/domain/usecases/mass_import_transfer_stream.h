#pragma once

#include "src/features/media/mass_import/domain/entities/mass_import_transfer_records.h"

#include "platform/storage/regular_file.h"

#include <QCoroTask>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

// Stops a running transfer at its next step; shared by the transfer and whoever listens.
class TransferCancellation {
public:
    void cancel() { *m_cancelled = true; }
    bool isCancelled() const { return *m_cancelled; }

private:
    std::shared_ptr<bool> m_cancelled = std::make_shared<bool>(false);
};

// What the server accepted, per picture path: the patient it went to and the file's size and
// modification time when it was read for the upload. Recorded at every accepted upload, also
// one that was in flight when its transfer was cancelled. Copies share one record.
class TransferReceipts {
public:
    struct Receipt {
        QString patientId;
        RegularFileStamp stamp;
        bool operator==(const Receipt&) const = default;
    };

    void record(const QString& path, const Receipt& receipt) { m_receipts->insert(path, receipt); }
    std::optional<Receipt> find(const QString& path) const
    {
        const auto it = m_receipts->constFind(path);
        return it == m_receipts->constEnd() ? std::nullopt : std::optional<Receipt>(*it);
    }
    void clear() { m_receipts->clear(); }

private:
    std::shared_ptr<QHash<QString, Receipt>> m_receipts =
        std::make_shared<QHash<QString, Receipt>>();
};

// A transfer's progress stream: the events go to the sink in order; the task ends with the
// stream (after the completed event), fails with its failure, and after a cancellation ends
// without emitting anything more.
using TransferProgressSink = std::function<void(const MassMediaTransferProgressEntity& event)>;

// One group's upload.
using MassImportTransferFunction = std::function<QCoro::Task<>(
    QList<MassMediaEntity> mediaList, PatientEntity patient, TransferProgressSink sink,
    TransferCancellation cancellation, TransferReceipts receipts)>;

} // namespace orvanta
