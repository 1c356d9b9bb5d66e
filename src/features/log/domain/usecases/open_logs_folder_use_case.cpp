/*
 * Hands the request to the log repository and waits for it; a failure there reaches the awaiting
 * caller.
 */
#include "src/features/log/domain/usecases/open_logs_folder_use_case.h"

namespace orvanta {

OpenLogsFolderUseCase::OpenLogsFolderUseCase(std::shared_ptr<ILogRepository> logRepository)
    : m_logRepository(std::move(logRepository))
{}

QCoro::Task<> OpenLogsFolderUseCase::execute()
{
    co_await m_logRepository->openLogsFolder();
}

} // namespace orvanta
