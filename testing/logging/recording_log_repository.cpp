/*
 * Keeps log calls in memory so that a test can read them back. Each log method appends one Entry
 * to m_entries, in call order, and entries() and messages() build new lists from it. Requests to
 * open the log file or folder just raise a counter.
 */
#include "testing/logging/recording_log_repository.h"

#include "platform/async/fire_and_forget.h"

namespace orvanta::testing {

QString RecordingLogRepository::Entry::errorText() const
{
    // An entry stored without an exception, such as one from logDebug, gives an empty string.
    return error ? describeException(error) : QString();
}

void RecordingLogRepository::logDebug(const QString& message)
{
    m_entries.append({Level::Debug, message, nullptr, {}});
}

void RecordingLogRepository::logInfo(const QString& message)
{
    m_entries.append({Level::Info, message, nullptr, {}});
}

void RecordingLogRepository::logWarning(const QString& message, std::exception_ptr error)
{
    m_entries.append({Level::Warning, message, error, {}});
}

void RecordingLogRepository::logError(const QString& message, std::exception_ptr error,
                                      const QString& stackTrace)
{
    m_entries.append({Level::Error, message, error, stackTrace});
}

void RecordingLogRepository::logException(const QString& message, std::exception_ptr error,
                                          const QString& stackTrace)
{
    m_entries.append({Level::Exception, message, error, stackTrace});
}

QCoro::Task<> RecordingLogRepository::openLatestLogFile()
{
    // QCoro tasks start eagerly, so the count is already raised when the call returns, even before
    // the task is awaited.
    ++m_openLatestCalls;
    co_return;
}

QCoro::Task<> RecordingLogRepository::openLogsFolder()
{
    ++m_openFolderCalls;
    co_return;
}

QList<RecordingLogRepository::Entry> RecordingLogRepository::entries(Level level) const
{
    QList<Entry> matching;
    for (const Entry& entry : m_entries) {
        // Levels match exactly: asking for Error leaves out entries stored as Exception.
        if (entry.level == level) {
            matching.append(entry);
        }
    }
    return matching;
}

QStringList RecordingLogRepository::messages() const
{
    QStringList texts;
    for (const Entry& entry : m_entries) {
        texts.append(entry.message);
    }
    return texts;
}

} // namespace orvanta::testing
