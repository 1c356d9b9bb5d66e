/*
 * Runs a patient change through its use case and then carries the result into the state held by
 * the scope. Each coroutine awaits the use case before it touches that state, so an exception from
 * the await skips the later steps. The scope is passed by reference and used after the await, so
 * it must outlive the task; the other arguments are copies held by the coroutine.
 */
#include "src/features/patient/application/patient_application_service.h"

#include "src/features/patient/application/patient_current_controller.h"
#include "src/features/patient/domain/usecases/create_patient_use_case.h"
#include "src/features/patient/domain/usecases/delete_patient_use_case.h"
#include "src/features/patient/domain/usecases/update_patient_use_case.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"

namespace orvanta {

PatientApplicationService::PatientApplicationService(
    std::shared_ptr<CreatePatientUseCase> createPatientUseCase,
    std::shared_ptr<DeletePatientUseCase> deletePatientUseCase,
    std::shared_ptr<UpdatePatientUseCase> updatePatientUseCase)
    : m_createPatientUseCase(std::move(createPatientUseCase))
    , m_deletePatientUseCase(std::move(deletePatientUseCase))
    , m_updatePatientUseCase(std::move(updatePatientUseCase))
{}

QCoro::Task<PatientEntity> PatientApplicationService::addPatient(QString firstName,
                                                                 QString lastName, AppScope& scope,
                                                                 QString userId)
{
    // The local copy shares ownership, so the use case stays alive during the await even if this
    // service is destroyed meanwhile. No member is used after this line.
    const auto useCase = m_createPatientUseCase;
    const PatientEntity created = co_await useCase->execute(firstName, lastName, userId);
    // A null answer means there is no list to bring up to date, and the step is skipped.
    if (const auto list = scope.peek(patientListNotifierProvider())) {
        list->addPatient(created);
    }
    co_return created;
}

QCoro::Task<PatientEntity> PatientApplicationService::updatePatient(QString firstName,
                                                                    QString lastName,
                                                                    PatientEntity patient,
                                                                    AppScope& scope, QString userId)
{
    const auto useCase = m_updatePatientUseCase;
    const PatientEntity updated =
        co_await useCase->execute(firstName, lastName, patient.id, userId);
    if (const auto list = scope.peek(patientListNotifierProvider())) {
        list->updatePatient(updated);
    }
    // The controller has no state of its own, so a temporary one serves. The current patient is
    // read only now, after the await, because another one may have been opened in the meantime.
    PatientCurrentController current;
    const std::optional<PatientEntity> open = current.getCurrentPatient(scope);
    if (open && open->id == updated.id) {
        current.setCurrentPatient(updated, scope);
    }
    co_return updated;
}

QCoro::Task<> PatientApplicationService::deletePatient(PatientEntity patient, AppScope& scope,
                                                       QString userId)
{
    const auto useCase = m_deletePatientUseCase;
    co_await useCase->execute(patient.id, userId);
    if (const auto list = scope.peek(patientListNotifierProvider())) {
        // The list receives the caller's copy, as the deletion returns no patient.
        list->removePatient(patient);
    }
}

} // namespace orvanta
