#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>

namespace orvanta {

// The one logging interface. An error is passed as the exception it was (or null); a stack
// trace as text, one frame a line (empty when there is none).
class ILogRepository {
public:
    virtual ~ILogRepository() = default;

    virtual void logDebug(const QString& message) = 0;
    virtual void logInfo(const QString& message) = 0;
    virtual void logWarning(const QString& message, std::exception_ptr error = nullptr) = 0;
    virtual void logError(const QString& message, std::exception_ptr error = nullptr,
                          const QString& stackTrace = {}) = 0;
    virtual void logException(const QString& message, std::exception_ptr error,
                              const QString& stackTrace) = 0;

    virtual QCoro::Task<> openLatestLogFile() = 0;
    virtual QCoro::Task<> openLogsFolder() = 0;
};

} // namespace orvanta
