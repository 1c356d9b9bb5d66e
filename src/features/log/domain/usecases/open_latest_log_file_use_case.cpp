/*
 * Passes the request on to the log repository and completes when its task does; a failure reaches
 * the awaiting caller.
 */
#include "src/features/log/domain/usecases/open_latest_log_file_use_case.h"

namespace orvanta {

OpenLatestLogFileUseCase::OpenLatestLogFileUseCase(std::shared_ptr<ILogRepository> logRepository)
    : m_logRepository(std::move(logRepository))
{}

QCoro::Task<> OpenLatestLogFileUseCase::execute()
{
    co_await m_logRepository->openLatestLogFile();
}

} // namespace orvanta
