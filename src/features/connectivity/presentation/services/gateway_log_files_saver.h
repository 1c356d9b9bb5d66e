#pragma once

#include "src/features/gateway/domain/entities/gateway_entities.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

// What saving one log file gave: its path, or the error text that says why it was not written.
struct SavedLogFile {
    // The name the gateway gives it.
    QString fileName;
    std::optional<QString> path;
    std::optional<QString> error;
};

// Writes a gateway log file into the folder, under its name's last segment, cleaned (an outside
// name can neither lead out of the folder nor hold a line break), replacing a file of that name.
SavedLogFile saveLogFile(const QString& folderPath, const LogFileEntity& file);

// The error text of a log file that could not be saved or opened.
QString logFileOpenFailure(const QString& fileName, const QString& message);

// Saves a list of gateway log files into one folder beside the window, a few at a time, until
// stopped. Once stop() has returned no further file of the list appears in the folder: each file
// is written under a hidden name first and takes its own name only while the saver still runs.
class GatewayLogFilesSaver {
public:
    // What one batch saved, in the list's order: the files written and the last failure.
    struct Batch {
        QList<SavedLogFile> saved;
        std::optional<QString> lastError;
    };

    GatewayLogFilesSaver(QString folderPath, QList<LogFileEntity> files);

    const QString& folderPath() const { return m_folderPath; }
    qsizetype count() const { return m_files.size(); }

    // Saves the files [from, from + count) beside the window; stops early once stopped.
    QCoro::Task<Batch> saveBatch(qsizetype from, qsizetype count);

    void stop();
    bool isStopped() const;

    struct Shared {
        std::mutex mutex;
        bool stopped = false;
    };
    // Saves one file; with a saver's state, gives neither path nor error when it was stopped.
    static SavedLogFile saveInto(const QString& folderPath, const LogFileEntity& file,
                                 Shared* shared);

private:
    static Batch saveBeside(const QString& folderPath, const QList<LogFileEntity>& files,
                            qsizetype from, qsizetype count, const std::shared_ptr<Shared>& shared);

    QString m_folderPath;
    QList<LogFileEntity> m_files;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

} // namespace orvanta
