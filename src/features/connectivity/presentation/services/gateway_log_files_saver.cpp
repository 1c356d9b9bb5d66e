/*
 * Writes gateway log files into a folder so that a stop never leaves a half-finished batch growing
 * behind the user's back. Each file is first written whole under a temporary hidden name, then
 * renamed. A worker thread goes through a batch while the owner may call stop() from another
 * thread; both meet at one mutex and flag in a shared state. The flag is read before each file and
 * again, under the lock, just before the rename. Single files take the same path without that
 * state.
 */
#include "src/features/connectivity/presentation/services/gateway_log_files_saver.h"

#include "platform/storage/file_name_cleaner.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtConcurrent>

#include <filesystem>
#include <system_error>

namespace orvanta {

namespace {

// A file written under a hidden name of its own in the folder, or why it could not be.
struct WrittenPart {
    // Empty when error is set.
    QString path;
    std::optional<QString> error;
};

WrittenPart writePart(const QString& folderPath, const QString& content)
{
    QTemporaryFile output(QDir(folderPath).filePath(QStringLiteral(".log-XXXXXX")));
    // The file has to outlive this object, since the caller renames it later.
    output.setAutoRemove(false);
    if (!output.open()) {
        return {QString(), output.errorString()};
    }
    const QByteArray bytes = content.toUtf8();
    // Writes are buffered, so a full disk may show only at the flush; both have to succeed.
    const bool written = output.write(bytes) == bytes.size() && output.flush();
    // Read before close(), which resets the error string.
    const QString message = output.errorString();
    const QString path = output.fileName();
    output.close();
    if (!written) {
        QFile::remove(path);
        return {QString(), message};
    }
    return {path, std::nullopt};
}

// Gives the written file its name, replacing a file of that name; an error text when it could not.
std::optional<QString> moveInPlace(const QString& partPath, const QString& path)
{
    std::error_code error;
    // Both names lie in the same folder, so this is a plain rename that replaces an existing
    // target, which QFile::rename would refuse to do.
    std::filesystem::rename(QFile::encodeName(partPath).toStdString(),
                            QFile::encodeName(path).toStdString(), error);
    if (error) {
        QFile::remove(partPath);
        return QString::fromLocal8Bit(error.message().c_str());
    }
    return std::nullopt;
}

} // namespace

QString logFileOpenFailure(const QString& fileName, const QString& message)
{
    return QStringLiteral("Erreur lors de l'ouverture du fichier (") + fileName +
           QStringLiteral("): ") + message;
}

SavedLogFile GatewayLogFilesSaver::saveInto(const QString& folderPath, const LogFileEntity& file,
                                            Shared* shared)
{
    // Keeps the last segment only: "logs/a.log" gives "a.log" to the cleaner, while "logs/" gives
    // an empty name.
    const QString name = cleanFileName(QFileInfo(file.fileName).fileName(), QString());
    if (name.isEmpty()) {
        return {file.fileName, std::nullopt,
                logFileOpenFailure(file.fileName, QStringLiteral("nom de fichier invalide"))};
    }
    const QString path = QDir(folderPath).filePath(name);
    const WrittenPart part = writePart(folderPath, file.content);
    std::optional<QString> failure = part.error;
    if (!failure) {
        // Declared outside the inner block so that the lock is still held during the rename below.
        std::unique_lock<std::mutex> lock;
        if (shared) {
            // The file takes its name only while saving goes on.
            lock = std::unique_lock<std::mutex>(shared->mutex);
            if (shared->stopped) {
                QFile::remove(part.path);
                // Neither path nor error: saveBeside() reads this as a stop and ends the batch.
                return {};
            }
        }
        failure = moveInPlace(part.path, path);
    }
    if (failure) {
        return {file.fileName, std::nullopt, logFileOpenFailure(file.fileName, *failure)};
    }
    return {file.fileName, path, std::nullopt};
}

SavedLogFile saveLogFile(const QString& folderPath, const LogFileEntity& file)
{
    return GatewayLogFilesSaver::saveInto(folderPath, file, nullptr);
}

GatewayLogFilesSaver::GatewayLogFilesSaver(QString folderPath, QList<LogFileEntity> files)
    : m_folderPath(std::move(folderPath))
    , m_files(std::move(files))
{}

void GatewayLogFilesSaver::stop()
{
    // Waits at most for a rename under way, as the lock is not held while content is written.
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->stopped = true;
}

bool GatewayLogFilesSaver::isStopped() const
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->stopped;
}

GatewayLogFilesSaver::Batch GatewayLogFilesSaver::saveBeside(const QString& folderPath,
                                                             const QList<LogFileEntity>& files,
                                                             qsizetype from, qsizetype count,
                                                             const std::shared_ptr<Shared>& shared)
{
    Batch batch;
    // Clips the last batch: from 10 with a count of 5 in a list of 12 ends at 12.
    const qsizetype end = std::min(files.size(), from + count);
    for (qsizetype i = from; i < end; ++i) {
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->stopped) {
                break;
            }
        }
        const SavedLogFile saved = saveInto(folderPath, files.at(i), shared.get());
        if (!saved.path && !saved.error) {
            // Stopped while it was written.
            break;
        }
        if (saved.path) {
            batch.saved.append(saved);
        } else {
            // A failure does not end the batch; a later one replaces this text.
            batch.lastError = saved.error;
        }
    }
    return batch;
}

QCoro::Task<GatewayLogFilesSaver::Batch> GatewayLogFilesSaver::saveBatch(qsizetype from,
                                                                         qsizetype count)
{
    // The worker gets copies and a share of the state, so it does not depend on the saver object
    // staying alive.
    QFuture<Batch> saving = QtConcurrent::run(
        [folderPath = m_folderPath, files = m_files, from, count, shared = m_shared]() {
            return saveBeside(folderPath, files, from, count, shared);
        });
    Batch batch = co_await saving;
    co_return batch;
}

} // namespace orvanta
