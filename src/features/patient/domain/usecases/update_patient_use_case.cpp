/*
 * Sends a patient's new names to the server through the repository and turns the answer into a
 * PatientEntity with PatientModelToEntityMapper. execute() is not a coroutine itself: it calls
 * updatePatient() at once, hands the resulting task to logFailure() with the log, the message and
 * the mapper, and returns the task it gets back.
 */
#include "src/features/patient/domain/usecases/update_patient_use_case.h"

#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/log/domain/utils/log_failure.h"
#include "src/features/patient/mappers/patient_model_to_entity_mapper.h"

namespace orvanta {

UpdatePatientUseCase::UpdatePatientUseCase(std::shared_ptr<IApiServerRepository> repository,
                                           std::shared_ptr<ILogRepository> log)
    : m_repository(std::move(repository))
    , m_log(std::move(log))
{}

QCoro::Task<PatientEntity> UpdatePatientUseCase::execute(QString firstName, QString lastName,
                                                         QString patientId, QString userId)
{
    return logFailure(m_log, QStringLiteral("Error updating patient"),
                      m_repository->updatePatient(firstName, lastName, patientId, userId),
                      &PatientModelToEntityMapper::map);
}

} // namespace orvanta
