#pragma once

#include "src/features/image_processing/ocr/domain/usecases/match_patient_from_ocr_text_use_case.h"
#include "src/features/media/mass_import/application/i_mass_import_application_service.h"
#include "src/features/media/mass_import/application/serial_turns.h"
#include "src/features/media/mass_import/domain/usecases/mass_import_transfer_stream.h"

#include <QHash>
#include <QSet>

#include <memory>

namespace orvanta {

class DeleteLocalMediaUseCase;
class LoadAndGroupLocalMediaUseCase;
class RegroupAnalyzedMediaUseCase;
class TransferMassImportSelectionUseCase;

class MassImportApplicationServiceImpl : public IMassImportApplicationService {
public:
    static inline const QString kNothingSelected = QStringLiteral("Aucun média sélectionné.");
    static inline const QString kOnlySplitPictures = QStringLiteral(
        "Aucun média valide à transférer (les images de séparation ne sont pas transférées).");
    static inline const QString kMissingPatient = QStringLiteral(
        "Veuillez sélectionner un patient pour chaque groupe contenant des médias sélectionnés.");

    MassImportApplicationServiceImpl(std::shared_ptr<LoadAndGroupLocalMediaUseCase> loadUseCase,
                                     std::shared_ptr<RegroupAnalyzedMediaUseCase> regroupUseCase,
                                     std::shared_ptr<DeleteLocalMediaUseCase> deleteUseCase,
                                     MassImportTransferFunction transferFunction);
    ~MassImportApplicationServiceImpl() override;

    const QList<MassMediaGroupModel>& groups() const override { return m_groups; }
    const QList<MassImportGroupContext>& groupContexts() const override { return m_contexts; }
    int ignoredFilesCount() const override { return m_ignoredFilesCount; }
    const std::optional<MassImportResultEntity>& lastResult() const override
    {
        return m_lastResult;
    }

    QStringList getSelection() const override { return m_selection; }
    std::optional<PatientEntity> getPatientForGroup(const QString& groupKey) const override;

    QCoro::Task<bool> load(QStringList paths, QList<PatientEntity> patients) override;
    void selectPatientForGroup(const QString& groupKey, const PatientEntity& patient) override;
    void clearGroupSelection(const QString& groupKey) override;
    void selectAllInGroup(const QString& groupKey) override;
    void toggleMediaSelection(const QString& path) override;
    QCoro::Task<> setSplitStatus(QString path, bool isSplit) override;

    QCoro::Task<std::optional<QString>> startTransfer() override;
    void cancelTransfer() override;
    QCoro::Task<QStringList> finalizeTransfer(bool deleteTransferred) override;
    QCoro::Task<QStringList> confirmDeleteTransferredLocals() override;

private:
    const MassMediaGroupModel* findGroup(const QString& groupKey) const;
    void setGroups(QList<MassMediaGroupModel> groups,
                   const QList<std::pair<QString, PatientEntity>>& patientsByKey);
    void select(const QString& path);
    void unselect(const QString& path);
    static QList<std::optional<PatientEntity>>
    reprojectPatientsAfterRegroup(const QList<MassMediaGroupModel>& newGroups,
                                  const QList<MassMediaGroupModel>& oldGroups,
                                  const QList<std::pair<QString, PatientEntity>>& notedPatients,
                                  const QSet<QString>& selection);

    std::shared_ptr<LoadAndGroupLocalMediaUseCase> m_loadUseCase;
    std::shared_ptr<RegroupAnalyzedMediaUseCase> m_regroupUseCase;
    std::shared_ptr<DeleteLocalMediaUseCase> m_deleteUseCase;
    MassImportTransferFunction m_transferFunction;
    std::shared_ptr<TransferMassImportSelectionUseCase> m_transferMassImportSelectionUseCase;

    QList<MassMediaGroupModel> m_groups;
    QList<MassImportGroupContext> m_contexts;
    QStringList m_selection;
    QSet<QString> m_selectionSet;
    std::optional<MassImportResultEntity> m_lastResult;
    int m_ignoredFilesCount = 0;
    TransferCancellation m_transferCancellation;
    MatchPatientFromOcrTextUseCase m_matcher;

    // Bumped by every load and by every change that replaces the groups, so that an older
    // operation that ends late writes nothing.
    quint64 m_generation = 0;
    SerialTurns m_splitTurns;
    // A transfer starts once the one before it has ended, its upload in flight answered.
    SerialTurns m_transferTurns;
    // The uploads the server accepted since the last load, until a transfer completes: after
    // a cancellation, the next transfer does not send them again.
    TransferReceipts m_receipts;
    // Per path of lastResult, the size and modification time of the file that was sent: only
    // a file that still has them is deleted.
    QHash<QString, RegularFileStamp> m_sentStamps;
    // Per picture of the last load, the size and modification time its file had when it was
    // read: a split picture, never sent, is deleted only while its file still has them.
    QHash<QString, RegularFileStamp> m_readStamps;
};

} // namespace orvanta
