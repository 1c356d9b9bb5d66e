/*
 * Sends a new patient to the repository and has the answer mapped to an entity, with logFailure
 * wrapped around the call.
 */
#include "src/features/patient/domain/usecases/create_patient_use_case.h"

#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/log/domain/utils/log_failure.h"
#include "src/features/patient/mappers/patient_model_to_entity_mapper.h"

namespace orvanta {

CreatePatientUseCase::CreatePatientUseCase(std::shared_ptr<IApiServerRepository> repository,
                                           std::shared_ptr<ILogRepository> log)
    : m_repository(std::move(repository))
    , m_log(std::move(log))
{}

QCoro::Task<PatientEntity> CreatePatientUseCase::execute(QString firstName, QString lastName,
                                                         QString userId)
{
    // This is a plain function that returns the task of logFailure, not a coroutine. The
    // repository is therefore called as soon as execute is, and the mapper is handed over as a
    // function for the later result.
    return logFailure(m_log, QStringLiteral("Error creating patient"),
                      m_repository->createPatient(firstName, lastName, userId),
                      &PatientModelToEntityMapper::map);
}

} // namespace orvanta
