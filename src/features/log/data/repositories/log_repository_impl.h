#pragma once

#include "platform/time/clock.h"
#include "src/features/log/data/log_entry.h"
#include "src/features/log/data/rotating_file_output.h"
#include "src/features/log/domain/i_cloud_log_sender.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QCoroTask>

#include <memory>

namespace orvanta {

// Writes every entry as a framed block to its own file of the log folder ("main.log" or
// "gateway.log"), through a buffered, rotating output. Errors and exceptions also go to the
// cloud log sender, when there is one; the sender decides what it actually sends and never
// makes the caller wait. Nothing is printed to the console.
class LogRepositoryImpl : public ILogRepository {
public:
    // Resolves the log folder and answers the repository; its file opens in the background.
    static QCoro::Task<std::shared_ptr<LogRepositoryImpl>>
    create(QString currentFileName, std::shared_ptr<ICloudLogSender> cloudSender = nullptr,
           RotatingFileOutputOptions options = {});
    // The folder "logs" of the application data folder, created (with parents) when missing.
    static QCoro::Task<QString> getLogDirectoryPath();

    LogRepositoryImpl(QString directoryPath, QString currentFileName,
                      std::shared_ptr<ICloudLogSender> cloudSender = nullptr,
                      RotatingFileOutputOptions options = {},
                      std::shared_ptr<Clock> clock = Clock::system());

    void logDebug(const QString& message) override;
    void logInfo(const QString& message) override;
    void logWarning(const QString& message, std::exception_ptr error = nullptr) override;
    void logError(const QString& message, std::exception_ptr error = nullptr,
                  const QString& stackTrace = {}) override;
    void logException(const QString& message, std::exception_ptr error,
                      const QString& stackTrace) override;

    QCoro::Task<> openLatestLogFile() override;
    QCoro::Task<> openLogsFolder() override;

    const QString& currentFileName() const { return m_currentFileName; }
    RotatingFileOutput& output() { return *m_output; }

private:
    void log(LogLevel level, const QString& message, std::exception_ptr error,
             const QString& stackTrace, QString callStack);
    void sendToCloud(const QString& level, const QString& message, std::exception_ptr error,
                     const QString& stackTrace);

    QString m_directoryPath;
    QString m_currentFileName;
    std::shared_ptr<ICloudLogSender> m_cloudSender;
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<RotatingFileOutput> m_output;
};

} // namespace orvanta
