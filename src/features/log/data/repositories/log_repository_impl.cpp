/*
 * Takes log calls, writes them to a rotating file and forwards errors and exceptions to the cloud
 * sender. The public operations capture the call stack where needed and pass everything to log,
 * which stamps the time, has LogEntryFormatter build the block and hands it to the output. Errors
 * and exceptions then go through sendToCloud as well, after the file has had its turn. create
 * resolves the private log folder before it constructs the repository, and the constructor starts
 * the output.
 */
#include "src/features/log/data/repositories/log_repository_impl.h"

#include "platform/async/stack_trace.h"
#include "platform/storage/private_files.h"
#include "src/core/services/file_system_service.h"
#include "src/core/utils/plain_exception.h"
#include "src/features/log/data/log_entry_formatter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace orvanta {

QCoro::Task<std::shared_ptr<LogRepositoryImpl>>
LogRepositoryImpl::create(QString currentFileName, std::shared_ptr<ICloudLogSender> cloudSender,
                          RotatingFileOutputOptions options)
{
    const QString directoryPath = co_await getLogDirectoryPath();
    co_return std::make_shared<LogRepositoryImpl>(directoryPath, std::move(currentFileName),
                                                  std::move(cloudSender), options);
}

QCoro::Task<QString> LogRepositoryImpl::getLogDirectoryPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString path = QDir(base).filePath(QStringLiteral("logs"));
    // The logs hold the user's e-mail and patients' names: the folders are the user's alone.
    makePrivateFolder(base);
    makePrivateFolder(path);
    co_return path;
}

// m_output is built from m_directoryPath, m_currentFileName and m_clock, not from the parameters,
// which have been moved from by then. This relies on its being declared after them in the class,
// as members are initialised in declaration order.
LogRepositoryImpl::LogRepositoryImpl(QString directoryPath, QString currentFileName,
                                     std::shared_ptr<ICloudLogSender> cloudSender,
                                     RotatingFileOutputOptions options,
                                     std::shared_ptr<Clock> clock)
    : m_directoryPath(std::move(directoryPath))
    , m_currentFileName(std::move(currentFileName))
    , m_cloudSender(std::move(cloudSender))
    , m_clock(clock ? std::move(clock) : Clock::system())
    , m_output(std::make_unique<RotatingFileOutput>(m_directoryPath, m_currentFileName, options,
                                                    m_clock))
{
    // The output opens its file from the event loop, so entries logged before that wait in its
    // buffer.
    m_output->start();
}

// Each public operation takes the stack where it was called: frame 0 is currentStackTrace,
// frame 1 the operation itself, so skipping two frames starts at the caller.

void LogRepositoryImpl::logDebug(const QString& message)
{
    // The stack must be captured here and not inside log: one more call level would make the two
    // skipped frames end at this operation instead of its caller.
    log(LogLevel::Debug, message, nullptr, {}, currentStackTrace(2));
}

void LogRepositoryImpl::logInfo(const QString& message)
{
    log(LogLevel::Info, message, nullptr, {}, currentStackTrace(2));
}

void LogRepositoryImpl::logWarning(const QString& message, std::exception_ptr error)
{
    log(LogLevel::Warning, message, error, {}, currentStackTrace(2));
}

void LogRepositoryImpl::logError(const QString& message, std::exception_ptr error,
                                 const QString& stackTrace)
{
    // The stack is captured only when the caller gave no trace, because the formatter reads
    // callStack only in that case.
    log(LogLevel::Error, message, error, stackTrace,
        stackTrace.isEmpty() ? currentStackTrace(2) : QString());
    // The cloud gets the caller's trace as it came; the stack captured for the file is not sent in
    // its place.
    sendToCloud(QStringLiteral("error"), message, error, stackTrace);
}

void LogRepositoryImpl::logException(const QString& message, std::exception_ptr error,
                                     const QString& stackTrace)
{
    log(LogLevel::Fatal, message, error, stackTrace,
        stackTrace.isEmpty() ? currentStackTrace(2) : QString());
    // The same entry is named differently in the two places: Fatal for the file output,
    // "exception" in the cloud document.
    sendToCloud(QStringLiteral("exception"), message, error, stackTrace);
}

void LogRepositoryImpl::log(LogLevel level, const QString& message, std::exception_ptr error,
                            const QString& stackTrace, QString callStack)
{
    LogEntry entry;
    entry.level = level;
    entry.message = message;
    entry.error = error;
    entry.stackTrace = stackTrace;
    entry.callStack = std::move(callStack);
    entry.time = m_clock->now();
    // Warning, Error and Fatal ask for an immediate flush, while Trace, Debug and Info may wait in
    // the buffer. The comparison depends on the order of the values in LogLevel, so a new level
    // must be placed with care.
    m_output->write(LogEntryFormatter::format(entry), level >= LogLevel::Warning);
}

void LogRepositoryImpl::sendToCloud(const QString& level, const QString& message,
                                    std::exception_ptr error, const QString& stackTrace)
{
    if (!m_cloudSender) {
        return;
    }
    try {
        m_cloudSender->send(level, message, error, stackTrace);
    } catch (...) {
        // Logging never fails its caller; a failed send is dropped.
    }
}

QCoro::Task<> LogRepositoryImpl::openLatestLogFile()
{
    // Restores a deleted folder, but not the file: a missing file still ends in the exception
    // below.
    makePrivateFolder(m_directoryPath);
    const QString path = QDir(m_directoryPath).filePath(m_currentFileName);
    if (!QFileInfo::exists(path)) {
        throw PlainException(QStringLiteral("Le dernier fichier de log n'existe pas."));
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        throw PlainException(QStringLiteral("Erreur lors de l'ouverture du fichier (") + path +
                             QStringLiteral("): ") +
                             QStringLiteral("aucune application n'a pu ouvrir le fichier"));
    }
    // Makes this function a coroutine, so the exceptions above are stored in the task and reach
    // whoever awaits it, not the plain call.
    co_return;
}

QCoro::Task<> LogRepositoryImpl::openLogsFolder()
{
    makePrivateFolder(m_directoryPath);
    // An argument list, never a shell line: the path stays one argument whatever it holds.
    QProcess process;
    process.setProgram(FileSystemService::openCommand());
    process.setArguments({m_directoryPath});
    // The null devices keep the started program from reading our input or writing its own messages
    // to our console.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // A detached program outlives the local QProcess. False means that it could not be started;
    // how it fares afterwards is not observed.
    if (!process.startDetached()) {
        throw PlainException(QStringLiteral("Failed to run ") + FileSystemService::openCommand() +
                             QStringLiteral(": ") + process.errorString());
    }
    co_return;
}

} // namespace orvanta
