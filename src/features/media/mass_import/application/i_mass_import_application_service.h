#pragma once

#include "src/features/media/mass_import/domain/entities/mass_import_group_context.h"
#include "src/features/media/mass_import/domain/entities/mass_import_transfer_records.h"
#include "src/features/media/mass_import/domain/entities/mass_media_group_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace orvanta {

// A transfer stopped before its end (a newer transfer, or the page went away).
class MassImportTransferCancelledException : public std::runtime_error {
public:
    MassImportTransferCancelledException()
        : std::runtime_error("Transfert annulé.")
    {}
};

// Everything the mass import page works on, kept for the whole application run: the groups,
// the patient chosen for each, the selection, the last transfer's result.
class IMassImportApplicationService {
public:
    virtual ~IMassImportApplicationService() = default;

    virtual const QList<MassMediaGroupModel>& groups() const = 0;
    virtual const QList<MassImportGroupContext>& groupContexts() const = 0;
    virtual int ignoredFilesCount() const = 0;
    virtual const std::optional<MassImportResultEntity>& lastResult() const = 0;

    // The selected paths in the order they were selected; a new list each time.
    virtual QStringList getSelection() const = 0;
    virtual std::optional<PatientEntity> getPatientForGroup(const QString& groupKey) const = 0;

    // Reads, analyses and groups the files and proposes the patients by recognised names.
    // Answers false when a later load started meanwhile: then this one changed nothing.
    virtual QCoro::Task<bool> load(QStringList paths, QList<PatientEntity> patients) = 0;
    virtual void selectPatientForGroup(const QString& groupKey, const PatientEntity& patient) = 0;
    virtual void clearGroupSelection(const QString& groupKey) = 0;
    virtual void selectAllInGroup(const QString& groupKey) = 0;
    virtual void toggleMediaSelection(const QString& path) = 0;
    // Split changes run one after the other, each on the groups the previous one left.
    virtual QCoro::Task<> setSplitStatus(QString path, bool isSplit) = 0;

    // Nothing when the transfer ran to its end (see lastResult), else a French refusal.
    // Fails with MassImportTransferCancelledException when cancelled before its end.
    virtual QCoro::Task<std::optional<QString>> startTransfer() = 0;
    // Stops the running transfer at its next step; nothing of it is recorded.
    virtual void cancelTransfer() = 0;
    // true: deletes the transferred files; false: only empties the selection. Answers the
    // paths whose deletion failed.
    virtual QCoro::Task<QStringList> finalizeTransfer(bool deleteTransferred) = 0;
    virtual QCoro::Task<QStringList> confirmDeleteTransferredLocals() = 0;
};

} // namespace orvanta
