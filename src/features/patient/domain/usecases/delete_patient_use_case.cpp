/*
 * Passes a deletion to the repository and wraps the call in logFailure.
 */
#include "src/features/patient/domain/usecases/delete_patient_use_case.h"

#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/log/domain/utils/log_failure.h"

namespace orvanta {

DeletePatientUseCase::DeletePatientUseCase(std::shared_ptr<IApiServerRepository> repository,
                                           std::shared_ptr<ILogRepository> log)
    : m_repository(std::move(repository))
    , m_log(std::move(log))
{}

QCoro::Task<> DeletePatientUseCase::execute(QString patientId, QString userId)
{
    // Without a co_await here, the repository call is made within execute itself, and the caller
    // gets the task from logFailure. There is no mapper, as no value comes back.
    return logFailure(m_log, QStringLiteral("Error deleting patient"),
                      m_repository->deletePatient(patientId, userId));
}

} // namespace orvanta
