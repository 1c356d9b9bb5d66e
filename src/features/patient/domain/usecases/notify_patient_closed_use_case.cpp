/*
 * Tells the server that a patient was closed, as a message whose failure is logged and goes no
 * further.
 */
#include "src/features/patient/domain/usecases/notify_patient_closed_use_case.h"

#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <exception>

namespace orvanta {

NotifyPatientClosedUseCase::NotifyPatientClosedUseCase(
    std::shared_ptr<IApiServerRepository> repository, std::shared_ptr<ILogRepository> log)
    : m_repository(std::move(repository))
    , m_log(std::move(log))
{}

QCoro::Task<> NotifyPatientClosedUseCase::execute(QString userId)
{
    // Copied before the await so that neither object depends on this use case living on.
    const auto repository = m_repository;
    const auto log = m_log;
    try {
        co_await repository->notifyPatientClosed(userId);
    } catch (...) {
        // The exception ends here, so the task completes normally and the caller cannot tell that
        // the call failed.
        log->logError(QStringLiteral("Error notifying patient closed"), std::current_exception());
    }
}

} // namespace orvanta
