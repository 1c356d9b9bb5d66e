#pragma once

#include "platform/time/clock.h"

#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace orvanta {

struct RotatingFileOutputOptions {
    // Buffered entries are written this often.
    int flushIntervalMs = 2000;
    // The current file's size is checked this often (and once at open).
    int rotationCheckIntervalMs = 60'000;
    // A current file larger than this is rotated.
    qint64 maxFileSizeBytes = 10'240'000;
    // Rotated files kept in the folder.
    int maxRotatedFiles = 20;
    // More entries than this waiting are written at once.
    int maxBufferedEntries = 2000;
};

// Appends formatted entries (UTF-8, one line break after each line) to one file of the log
// folder, which it shares with other outputs. Entries wait in memory until the next write;
// urgent ones (warnings and above) are written at once with everything waiting before them.
// Above the size limit the file is renamed "log_dd-MM-yyyy_xxxxxx.log" and a new one begun;
// only such rotated files are ever deleted, never the current file of any output.
class RotatingFileOutput : public QObject {
    Q_OBJECT
public:
    RotatingFileOutput(QString directoryPath, QString fileName,
                       RotatingFileOutputOptions options = {},
                       std::shared_ptr<Clock> clock = Clock::system(), QObject* parent = nullptr);
    ~RotatingFileOutput() override;

    // Opens the file from the event loop; entries written before then wait.
    void start();

    void write(const QStringList& lines, bool urgent);
    // Writes everything waiting now.
    void flush();
    // Rotates the current file when it is above the size limit.
    void checkRotation();

    QString filePath() const;
    bool isOpen() const { return m_file.isOpen(); }
    qsizetype waitingEntries() const { return m_waiting.size(); }

    // Deletes the oldest rotated files ("log_*.log") of the folder so that at most keepCount
    // remain. Other files, among them every output's current file, are never touched.
    static void deleteOldRotatedFiles(const QString& directoryPath, int keepCount);
    static QString rotatedFileName(const QDate& date);

private:
    void open();
    bool ensureFileIsCurrent();
    void rotate();

    QString m_directoryPath;
    QString m_fileName;
    RotatingFileOutputOptions m_options;
    std::shared_ptr<Clock> m_clock;
    QFile m_file;
    QList<QStringList> m_waiting;
    QTimer m_flushTimer;
    QTimer m_rotationTimer;
    bool m_started = false;
    bool m_opened = false;
};

} // namespace orvanta
