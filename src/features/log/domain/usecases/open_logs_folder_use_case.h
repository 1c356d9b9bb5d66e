#pragma once

#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QCoroTask>

#include <memory>

namespace orvanta {

// Shows the log folder in the desktop's file manager.
class OpenLogsFolderUseCase {
public:
    explicit OpenLogsFolderUseCase(std::shared_ptr<ILogRepository> logRepository);

    QCoro::Task<> execute();

private:
    std::shared_ptr<ILogRepository> m_logRepository;
};

} // namespace orvanta
