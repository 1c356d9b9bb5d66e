#pragma once

#include "platform/state/state_notifier.h"
#include "src/features/media/mass_import/presentation/state/mass_import_data_state.h"

#include <QCoroTask>

#include <memory>

namespace orvanta {

class IMassImportApplicationService;
class PatientListNotifier;

// Stands between the mass import page and the service: calls it and turns what it holds into
// the page's state.
class MassImportDataController : public StateNotifier<MassImportDataState>,
                                 public std::enable_shared_from_this<MassImportDataController> {
public:
    explicit MassImportDataController(std::shared_ptr<IMassImportApplicationService> service);

    // Never fails: a failure becomes the error state. A load that a later one overtook, or
    // that ends after this controller is gone, changes nothing.
    QCoro::Task<> load(QStringList paths, QList<PatientEntity> patients);
    void setPatients(QList<PatientEntity> patients);
    void selectPatientForGroup(const QString& groupKey, const PatientEntity& patient);
    void clearGroupSelection(const QString& groupKey);
    void selectAllInGroup(const QString& groupKey);
    void toggleMediaSelection(const QString& path);
    // A failed regroup reaches the caller and leaves the state as it was.
    QCoro::Task<> setSplitStatus(QString path, bool isSplit);
    // Only in the ready state: a new ready state from the service.
    void refreshReadyState();

    const std::shared_ptr<IMassImportApplicationService>& service() const { return m_service; }

    // Takes every loaded value of the patient list, now and at each change, for as long as
    // this controller lives.
    void followPatientList(const std::shared_ptr<PatientListNotifier>& patientList);

private:
    QList<MassImportGroupContext> buildGroupContexts() const;

    std::shared_ptr<IMassImportApplicationService> m_service;
    quint64 m_loadGeneration = 0;
    StateSubscription m_patientListSubscription;
};

} // namespace orvanta
