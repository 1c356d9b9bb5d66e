/*
 * Buffers blocks of log lines in memory and appends them to a file that is set aside once it grows
 * too large. start puts off open to the event loop; until then write only fills m_waiting.
 * Afterwards flush empties the buffer on a timer, on an urgent entry or when it is over its limit,
 * and checkRotation compares the file's size on a second timer. flush and rotate both reach the
 * file through ensureFileIsCurrent. The buffer has no lock, so write must be called on the thread
 * that runs the timers.
 */
#include "src/features/log/data/rotating_file_output.h"

#include "platform/async/stack_trace.h"
#include "platform/storage/private_files.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <sys/stat.h>

#include <algorithm>

namespace orvanta {

RotatingFileOutput::RotatingFileOutput(QString directoryPath, QString fileName,
                                       RotatingFileOutputOptions options,
                                       std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent)
    , m_directoryPath(std::move(directoryPath))
    , m_fileName(std::move(fileName))
    , m_options(options)
    , m_clock(clock ? std::move(clock) : Clock::system())
{
    // The intervals are set here, but the timers start in open, when there is a file to work on.
    m_flushTimer.setInterval(m_options.flushIntervalMs);
    m_rotationTimer.setInterval(m_options.rotationCheckIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &RotatingFileOutput::flush);
    connect(&m_rotationTimer, &QTimer::timeout, this, &RotatingFileOutput::checkRotation);
}

RotatingFileOutput::~RotatingFileOutput()
{
    // Nothing that was logged is lost when the output goes away.
    flush();
}

QString RotatingFileOutput::filePath() const
{
    return QDir(m_directoryPath).filePath(m_fileName);
}

void RotatingFileOutput::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    // Passing this as context cancels the call if the output is destroyed before the event loop
    // gets to it.
    QTimer::singleShot(0, this, &RotatingFileOutput::open);
}

void RotatingFileOutput::open()
{
    // Set before anything else, since checkRotation and flush return at once while it is false. It
    // means that opening was tried, not that it worked: after a failure the timers still start,
    // and a later flush tries again.
    m_opened = true;
    if (!makePrivateFolder(m_directoryPath)) {
        qWarning().noquote() << "Failed to create log folder:" << m_directoryPath;
    }
    m_file.setFileName(filePath());
    if (!openPrivateFileForAppend(m_file)) {
        qWarning().noquote() << "Failed to open log file" << filePath() << ":"
                             << m_file.errorString();
    }
    // Runs before the first flush, so a file left too large by an earlier run is set aside before
    // new entries are added.
    checkRotation();
    m_flushTimer.start();
    m_rotationTimer.start();
    flush();
}

void RotatingFileOutput::write(const QStringList& lines, bool urgent)
{
    m_waiting.append(lines);
    // One element of m_waiting is a whole block, not a line. With a limit of 10, the eleventh
    // block triggers the flush.
    if (urgent || m_waiting.size() > m_options.maxBufferedEntries) {
        flush();
    }
}

bool RotatingFileOutput::ensureFileIsCurrent()
{
    // The file may have been deleted or replaced behind our back (by hand, or by another
    // program): then the open handle writes nowhere visible, so open the path again.
    if (m_file.isOpen()) {
        struct stat onDisk = {};
        struct stat opened = {};
        const QByteArray path = QFile::encodeName(filePath());
        // Two paths lead to the same file when device and inode both match, as inode numbers are
        // unique only within one device. If the path is gone, stat fails and the file is opened
        // anew.
        const bool sameFile = ::stat(path.constData(), &onDisk) == 0 &&
                              ::fstat(m_file.handle(), &opened) == 0 &&
                              onDisk.st_dev == opened.st_dev && onDisk.st_ino == opened.st_ino;
        if (sameFile) {
            return true;
        }
        m_file.close();
    }
    makePrivateFolder(m_directoryPath);
    m_file.setFileName(filePath());
    if (!openPrivateFileForAppend(m_file)) {
        qWarning().noquote() << "Failed to open log file" << filePath() << ":"
                             << m_file.errorString();
        return false;
    }
    return true;
}

void RotatingFileOutput::flush()
{
    if (!m_opened || m_waiting.isEmpty()) {
        // Before the file is open, entries wait for the first write.
        return;
    }
    if (!ensureFileIsCurrent()) {
        // The file cannot be written: keep at most one buffer's worth for a later attempt.
        const qsizetype excess = m_waiting.size() - m_options.maxBufferedEntries;
        if (excess > 0) {
            m_waiting.remove(0, excess);
        }
        return;
    }
    QByteArray bytes;
    for (const QStringList& entry : std::as_const(m_waiting)) {
        for (const QString& line : entry) {
            bytes += line.toUtf8();
            bytes += '\n';
        }
    }
    // Cleared before the write, so a failed write is reported but its blocks are not queued again.
    m_waiting.clear();
    // QFile may hold bytes in its own buffer, so its flush belongs to the test of whether the
    // write worked.
    if (m_file.write(bytes) != bytes.size() || !m_file.flush()) {
        qWarning().noquote() << "Failed to write log file" << filePath() << ":"
                             << m_file.errorString();
    }
}

void RotatingFileOutput::checkRotation()
{
    if (!m_opened) {
        return;
    }
    // The size is read from disk, so blocks still in m_waiting do not count. The limit is checked
    // between writes and not enforced on them; the file can pass it until the next check.
    const QFileInfo info(filePath());
    if (info.exists() && info.size() > m_options.maxFileSizeBytes) {
        rotate();
    }
}

// The prefix "log_" and the suffix ".log" must keep matching the pattern in deleteOldRotatedFiles,
// or rotated files would pile up. The six hexadecimal digits tell apart files rotated on the same
// day.
QString RotatingFileOutput::rotatedFileName(const QDate& date)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).left(6);
    return QStringLiteral("log_") + date.toString(QStringLiteral("dd-MM-yyyy")) + QLatin1Char('_') +
           id + QStringLiteral(".log");
}

void RotatingFileOutput::rotate()
{
    m_file.close();
    const QDir directory(m_directoryPath);
    QString target = directory.filePath(rotatedFileName(m_clock->now().date()));
    // Draws up to five new names while the target is taken. QFile::rename does not overwrite, so
    // if the last one is taken too, the rename fails and logging goes on in the old file.
    for (int attempt = 0; attempt < 5 && QFileInfo::exists(target); ++attempt) {
        target = directory.filePath(rotatedFileName(m_clock->now().date()));
    }
    QFile current(filePath());
    if (!current.rename(target)) {
        qWarning().noquote() << "Failed to rotate log file" << filePath() << ":"
                             << current.errorString();
    } else {
        // Runs after the rename, so the file just set aside counts towards the limit.
        deleteOldRotatedFiles(m_directoryPath, m_options.maxRotatedFiles);
    }
    // A new empty file, or the old one again when the rename failed.
    ensureFileIsCurrent();
}

void RotatingFileOutput::deleteOldRotatedFiles(const QString& directoryPath, int keepCount)
{
    // Only rotated files are candidates: the current files of every output ("main.log",
    // "gateway.log") never match, so clean-up cannot remove a file still being written.
    QFileInfoList rotated =
        QDir(directoryPath)
            .entryInfoList({QStringLiteral("log_*.log")}, QDir::Files | QDir::NoSymLinks);
    if (rotated.size() <= keepCount) {
        return;
    }
    // Oldest first by modification time, with the name settling ties. Names alone would not do,
    // since they begin with the day and not the year.
    std::sort(rotated.begin(), rotated.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime aTime = a.lastModified();
        const QDateTime bTime = b.lastModified();
        return aTime != bTime ? aTime < bTime : a.fileName() < b.fileName();
    });
    // With 12 files and a keepCount of 10, the first 2 are deleted. Raising a negative keepCount
    // to 0 stops deleteCount from exceeding the list's size, which would make the loop read past
    // its end.
    const qsizetype deleteCount = rotated.size() - std::max(keepCount, 0);
    for (qsizetype i = 0; i < deleteCount; ++i) {
        QFile file(rotated.at(i).absoluteFilePath());
        if (!file.remove()) {
            qWarning().noquote() << QStringLiteral("Failed to delete file: ") + file.errorString() +
                                        QLatin1Char('\n') + currentStackTrace();
        }
    }
}

} // namespace orvanta
