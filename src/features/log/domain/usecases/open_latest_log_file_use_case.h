#pragma once

#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QCoroTask>

#include <memory>

namespace orvanta {

// Opens the current log file of the given repository with the desktop's default application.
class OpenLatestLogFileUseCase {
public:
    explicit OpenLatestLogFileUseCase(std::shared_ptr<ILogRepository> logRepository);

    QCoro::Task<> execute();

private:
    std::shared_ptr<ILogRepository> m_logRepository;
};

} // namespace orvanta
