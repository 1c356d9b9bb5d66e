/*
 * Loads a user's patients, maps them one by one and sorts the result. The two kinds of failure are
 * treated differently: a failed load is logged and passed to the caller, while a failed mapping
 * costs only its own record.
 */
#include "src/features/patient/domain/usecases/get_patients_use_case.h"

#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/patient/domain/utils/patient_utility.h"
#include "src/features/patient/mappers/patient_model_to_entity_mapper.h"

#include <exception>

namespace orvanta {

GetPatientsUseCase::GetPatientsUseCase(std::shared_ptr<IApiServerRepository> repository,
                                       std::shared_ptr<ILogRepository> log)
    : m_repository(std::move(repository))
    , m_log(std::move(log))
{}

QCoro::Task<QList<PatientEntity>> GetPatientsUseCase::forUserId(QString userId)
{
    // Local shared copies keep both objects alive across the await, even if the use case is
    // destroyed before it resumes.
    const auto repository = m_repository;
    const auto log = m_log;
    QList<PatientModel> models;
    std::exception_ptr failure;
    try {
        models = co_await repository->getPatients(userId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        log->logError(QStringLiteral("Error loading patients for userId=") + userId, failure);
        // The caller gets the original exception, so a failed load cannot be mistaken for an empty
        // list.
        std::rethrow_exception(failure);
    }
    QList<PatientEntity> patients;
    patients.reserve(models.size());
    for (const PatientModel& model : models) {
        // One record whose date does not read is left out; the others still show.
        try {
            patients.append(PatientModelToEntityMapper::map(model));
        } catch (...) {
            log->logError(QStringLiteral("Error mapping patient ") + model.id,
                          std::current_exception());
        }
    }
    // Sorted in place once the unreadable records are gone; with three models and one failure, two
    // patients are sorted and returned.
    PatientUtility::sortAlphabetically(patients);
    co_return patients;
}

} // namespace orvanta
