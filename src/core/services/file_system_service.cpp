/*
 * Starts the configured open program on a folder as a detached process and logs a failure to start
 * instead of passing it to the caller.
 */
#include "src/core/services/file_system_service.h"

#include "src/core/di/service_locator.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QProcess>

#include <stdexcept>

namespace orvanta {

namespace {
// One string for the whole process, created on first use. The reference lets the setter replace
// what openCommand() reads.
QString& commandSlot()
{
    static QString command = QStringLiteral("xdg-open");
    return command;
}
} // namespace

QString FileSystemService::openCommand()
{
    return commandSlot();
}

void FileSystemService::setOpenCommandForTesting(const QString& program)
{
    commandSlot() = program;
}

QCoro::Task<> FileSystemService::openDirectoryInFileManager(QString path)
{
    // An argument list, never a shell line: the path cannot become a command.
    if (!QProcess::startDetached(openCommand(), {path})) {
        // The exception is thrown and caught on the spot because std::current_exception() yields
        // one only while it is being handled.
        try {
            throw std::runtime_error(
                QStringLiteral("Cannot run %1").arg(openCommand()).toStdString());
        } catch (...) {
            sl().get<ILogRepository>()->logError(
                QStringLiteral("Error opening directory in file manager: ") + path,
                std::current_exception());
        }
    }
    co_return;
}

} // namespace orvanta
