#pragma once

#include "platform/state/app_scope.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace orvanta {

class CreatePatientUseCase;
class DeletePatientUseCase;
class UpdatePatientUseCase;

// Patient changes from the screens: the server first, then the shared patient list (and the
// current patient). A failing server call reaches the caller and changes nothing.
class PatientApplicationService {
public:
    PatientApplicationService(std::shared_ptr<CreatePatientUseCase> createPatientUseCase,
                              std::shared_ptr<DeletePatientUseCase> deletePatientUseCase,
                              std::shared_ptr<UpdatePatientUseCase> updatePatientUseCase);

    QCoro::Task<PatientEntity> addPatient(QString firstName, QString lastName, AppScope& scope,
                                          QString userId);
    // Replaces the list entry and, when it is the same patient, the current patient by the
    // server's answer.
    QCoro::Task<PatientEntity> updatePatient(QString firstName, QString lastName,
                                             PatientEntity patient, AppScope& scope,
                                             QString userId);
    // Removes the patient from the list; the current patient is left to the page that closes.
    QCoro::Task<> deletePatient(PatientEntity patient, AppScope& scope, QString userId);

private:
    std::shared_ptr<CreatePatientUseCase> m_createPatientUseCase;
    std::shared_ptr<DeletePatientUseCase> m_deletePatientUseCase;
    std::shared_ptr<UpdatePatientUseCase> m_updatePatientUseCase;
};

} // namespace orvanta
