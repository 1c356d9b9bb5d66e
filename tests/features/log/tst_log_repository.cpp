/*
 * Drives LogRepositoryImpl on real files in temporary folders and follows an entry from the log
 * call to the disk, through rotation, clean-up, reopening and file permissions. Entries wait in
 * memory until a timer, an urgent level or a full queue writes them, and the file itself is opened
 * only once the event loop runs, so most tests first wait for isOpen(). A recording sender, a URL
 * handler and a small shell script take the place of the cloud, the desktop and the folder opener.
 * Failures of coroutines are turned into text before they are compared.
 */
#include "platform/time/clock.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/file_system_service.h"
#include "src/core/utils/plain_exception.h"
#include "src/features/log/data/repositories/log_repository_impl.h"
#include "src/features/log/domain/i_cloud_log_sender.h"
#include "src/features/log/domain/usecases/open_latest_log_file_use_case.h"
#include "src/features/log/domain/usecases/open_logs_folder_use_case.h"

#include <QCoroTask>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <stdexcept>
#include <vector>

using namespace orvanta;

namespace {

// One call to send(). The exception is kept as its text, which is empty when no error was passed.
struct SentRecord {
    QString level;
    QString message;
    QString error;
    QString stackTrace;
};

// Keeps the calls in order and does no work of its own, so a test can look at the records right
// after logging.
class RecordingCloudSender : public ICloudLogSender {
public:
    void send(const QString& level, const QString& message, std::exception_ptr error,
              const QString& stackTrace) override
    {
        records.push_back({level, message,
                           error ? QString::fromUtf8([&] {
                               // An exception_ptr gives up its content only when rethrown.
                               // Exceptions not derived from std::exception would pass through
                               // this handler and leave send().
                               try {
                                   std::rethrow_exception(error);
                               } catch (const std::exception& e) {
                                   return std::string(e.what());
                               }
                           }())
                                 : QString(),
                           stackTrace});
    }
    std::vector<SentRecord> records;
};

// A file that is missing or cannot be opened reads as an empty string. A comparison with QString()
// therefore means "nothing written", whether or not the file exists yet.
QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Settings that never flush or rotate on their own during a test unless asked to.
RotatingFileOutputOptions quietOptions()
{
    // Both intervals are one hour, far longer than a test, so anything that reaches the file was
    // written for another reason than a timer.
    RotatingFileOutputOptions options;
    options.flushIntervalMs = 3'600'000;
    options.rotationCheckIntervalMs = 3'600'000;
    return options;
}

// QCoro::waitFor never returns when the task fails, so failures are caught inside a coroutine
// and answered as their text form (empty when the task succeeded).
QCoro::Task<QString> failureOf(QCoro::Task<> task)
{
    // A PlainException is answered as what(), a bar and message(), for example "Exception: X|X",
    // so one comparison checks both forms. Another std::exception is marked with "other: ", which
    // shows that the type was wrong even if the text matches.
    try {
        // A QCoro task can be moved but not copied, hence the move into the co_await.
        co_await std::move(task);
    } catch (const PlainException& error) {
        co_return QString::fromUtf8(error.what()) + QStringLiteral("|") + error.message();
    } catch (const std::exception& error) {
        co_return QStringLiteral("other: ") + QString::fromUtf8(error.what());
    }
    co_return QString();
}

// Creates or overwrites a file and gives it a chosen modification time. QVERIFY returns from this
// helper alone when it fails: the failure is recorded, but the calling test goes on.
void writeFile(const QString& path, const QByteArray& content, const QDateTime& modified)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // setFileTime() needs an open file, so it has to come before close().
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
}

} // namespace

// Receives the file URLs that the repository asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // Has to be a slot, because QDesktopServices finds the handler method by the name given to
    // setUrlHandler().
    void open(const QUrl& url) { urls.append(url); }
};

class TestLogRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anInfoEntryWaitsForTheNextWrite()
    {
        QTemporaryDir dir;
        RotatingFileOutputOptions options;
        options.flushIntervalMs = 50;
        LogRepositoryImpl log(dir.path(), QStringLiteral("main.log"), nullptr, options);
        // The file opens asynchronously. Waiting here ensures that the check below tests the delay
        // of an info entry and not merely a file that is not open yet.
        QTRY_VERIFY(log.output().isOpen());

        log.logInfo(QStringLiteral("patients loaded"));
        const QString path = dir.filePath(QStringLiteral("main.log"));
        // The event loop has not run since logInfo(), so the 50 ms timer cannot have fired. The
        // QTRY_VERIFY that follows runs the loop and lets it.
        QVERIFY(!readText(path).contains(QStringLiteral("patients loaded")));
        QTRY_VERIFY(readText(path).contains(QStringLiteral("│ patients loaded\n")));
    }

    // Levels travel through the table as int and are cast back in the test, so LogLevel needs no
    // meta-type declaration.
    void urgentEntriesAreWrittenAtOnceWithEverythingWaiting_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("warning") << int(LogLevel::Warning);
        QTest::newRow("error") << int(LogLevel::Error);
        QTest::newRow("exception") << int(LogLevel::Fatal);
    }
    void urgentEntriesAreWrittenAtOnceWithEverythingWaiting()
    {
        QFETCH(int, level);
        QTemporaryDir dir;
        LogRepositoryImpl log(dir.path(), QStringLiteral("main.log"), nullptr, quietOptions());
        QTRY_VERIFY(log.output().isOpen());
        const QString path = dir.filePath(QStringLiteral("main.log"));

        log.logDebug(QStringLiteral("first"));
        log.logInfo(QStringLiteral("second"));
        // Debug and info entries are still in memory at this point, which makes the order check
        // below meaningful.
        QCOMPARE(readText(path), QString());

        const auto error = std::make_exception_ptr(std::runtime_error("disk full"));
        switch (LogLevel(level)) {
        case LogLevel::Warning:
            log.logWarning(QStringLiteral("third"), error);
            break;
        case LogLevel::Error:
            log.logError(QStringLiteral("third"), error);
            break;
        // Takes the Fatal row, which is logged through logException().
        default:
            log.logException(QStringLiteral("third"), error, QString());
            break;
        }
        // Read without returning to the event loop: the urgent call itself must have written the
        // file before it came back.
        const QString text = readText(path);
        // indexOf() yields -1 for a missing entry. As first must be at least 0 and each later
        // position greater than the one before, the three checks prove presence and order
        // together.
        const qsizetype first = text.indexOf(QStringLiteral("│ first\n"));
        const qsizetype second = text.indexOf(QStringLiteral("│ second\n"));
        const qsizetype third = text.indexOf(QStringLiteral("│ third\n"));
        QVERIFY(first >= 0);
        QVERIFY(second > first);
        QVERIFY(third > second);
        QVERIFY(text.contains(QStringLiteral("│ disk full\n")));
        // The block ends with a corner, 99 horizontal strokes and a line break, so the write
        // finished its last entry and added nothing after it.
        QVERIFY(
            text.endsWith(QStringLiteral("└") + QString(99, QChar(0x2500)) + QLatin1Char('\n')));
    }

    // Info entries are not urgent and the timer is an hour away, so the number of waiting entries
    // is what triggers the write here.
    void moreThanTwoThousandWaitingEntriesAreWritten()
    {
        QTemporaryDir dir;
        LogRepositoryImpl log(dir.path(), QStringLiteral("main.log"), nullptr, quietOptions());
        QTRY_VERIFY(log.output().isOpen());
        const QString path = dir.filePath(QStringLiteral("main.log"));

        for (int i = 0; i < 2000; ++i) {
            log.logInfo(QStringLiteral("entry %1").arg(i));
        }
        // Exactly 2000 entries may wait; the next one goes over the limit and writes them together
        // with itself.
        QCOMPARE(readText(path), QString());
        log.logInfo(QStringLiteral("entry 2000"));
        const QString text = readText(path);
        // Each entry opens with one such corner, so 2001 of them stand for entries 0 to 2000, with
        // none lost or doubled.
        QCOMPARE(text.count(QStringLiteral("┌")), 2001);
        QVERIFY(text.contains(QStringLiteral("│ entry 0\n")));
        QVERIFY(text.contains(QStringLiteral("│ entry 2000\n")));
    }

    void entriesBeforeTheFileIsOpenWaitAndEarlierRunsRemain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("main.log"));
        writeFile(path, "earlier run\n", QDateTime::currentDateTime());

        LogRepositoryImpl log(dir.path(), QStringLiteral("main.log"), nullptr, quietOptions());
        // The event loop has not run since the constructor, so the file is not open. Even an
        // urgent entry has to wait then, and the next line shows the file unchanged.
        log.logError(QStringLiteral("very early"));
        QCOMPARE(readText(path), QStringLiteral("earlier run\n"));
        QTRY_VERIFY(readText(path).contains(QStringLiteral("│ very early\n")));
        // The new block begins right after the old text, so the file was opened for appending and
        // not truncated.
        QVERIFY(readText(path).startsWith(QStringLiteral("earlier run\n┌")));
    }

    void aFileAboveTheLimitIsRotatedAndANewOneBegun()
    {
        QTemporaryDir dir;
        // 2024-03-05 12:00 local time.
        auto clock = std::make_shared<VirtualClock>(
            QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toMSecsSinceEpoch());
        RotatingFileOutputOptions options;
        options.flushIntervalMs = 3'600'000;
        // The size is checked every 30 ms, so the waits below can stay short.
        options.rotationCheckIntervalMs = 30;
        options.maxFileSizeBytes = 20'000;
        LogRepositoryImpl log(dir.path(), QStringLiteral("main.log"), nullptr, options, clock);
        QTRY_VERIFY(log.output().isOpen());
        const QString path = dir.filePath(QStringLiteral("main.log"));

        // Not above the limit: nothing happens.
        while (QFileInfo(path).size() < 15'000) {
            // A warning is written at once, so the size on disk grows with each pass. An info
            // entry would wait in memory and leave the loop condition unchanged for a long time.
            log.logWarning(QStringLiteral("filling"));
        }
        // 100 ms spans several size checks, so the empty list below shows that they left the file
        // alone, not that none took place.
        QTest::qWait(100);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("log_*.log")}), QStringList());

        while (QFileInfo(path).size() <= 20'000) {
            log.logWarning(QStringLiteral("filling"));
        }
        // Noted before the event loop runs again, hence before a timed check can rotate the file.
        // The rotated file must have this same size, so no entry is cut off or added on the way.
        const qint64 rotatedSize = QFileInfo(path).size();
        QTRY_COMPARE(QDir(dir.path()).entryList({QStringLiteral("log_*.log")}).size(), 1);
        const QString rotatedName = QDir(dir.path()).entryList({QStringLiteral("log_*.log")}).at(0);
        // The name holds the day, month and year of the virtual clock, then six hex digits.
        QVERIFY2(QRegularExpression(QStringLiteral("^log_05-03-2024_[0-9a-f]{6}\\.log$"))
                     .match(rotatedName)
                     .hasMatch(),
                 qPrintable(rotatedName));
        QCOMPARE(QFileInfo(dir.filePath(rotatedName)).size(), rotatedSize);

        log.logError(QStringLiteral("after rotation"));
        const QString text = readText(path);
        // Starting with a corner shows that the new file began empty.
        QVERIFY(text.startsWith(QStringLiteral("┌")));
        QVERIFY(text.contains(QStringLiteral("│ after rotation\n")));
        QVERIFY(!text.contains(QStringLiteral("filling")));
    }

    void cleanUpKeepsTwentyRotatedFilesAndEveryCurrentFile()
    {
        QTemporaryDir dir;
        // Rotated file i is dated i hours after this base, so a lower index means an older file:
        // index 0 is the oldest of the 25 and index 24 the newest, still more than 38 days old.
        const QDateTime base = QDateTime::currentDateTime().addDays(-40);
        // The other instance's current file and an unrelated file, older than everything.
        writeFile(dir.filePath(QStringLiteral("gateway.log")), "gateway entries\n",
                  base.addDays(-5));
        writeFile(dir.filePath(QStringLiteral("notes.txt")), "notes\n", base.addDays(-5));
        QStringList rotated;
        // The index is padded to six digits, so 7 gives log_01-01-2024_000007.log, which fits the
        // pattern of rotated names.
        for (int i = 0; i < 25; ++i) {
            const QString name =
                QStringLiteral("log_01-01-2024_%1.log").arg(i, 6, 10, QLatin1Char('0'));
            writeFile(dir.filePath(name), "old\n", base.addSecs(i * 3600));
            rotated.append(name);
        }
        // main.log is above the limit, so the output rotates it when it opens.
        writeFile(dir.filePath(QStringLiteral("main.log")), QByteArray(1001, 'x'),
                  QDateTime::currentDateTime());

        RotatingFileOutputOptions options = quietOptions();
        // One byte less than the 1001 bytes of main.log, so opening is enough to trigger the
        // rotation.
        options.maxFileSizeBytes = 1000;
        LogRepositoryImpl gatewayLog(dir.path(), QStringLiteral("gateway.log"), nullptr,
                                     quietOptions());
        LogRepositoryImpl mainLog(dir.path(), QStringLiteral("main.log"), nullptr, options);
        QTRY_VERIFY(mainLog.output().isOpen() && gatewayLog.output().isOpen());

        const QStringList remaining =
            QDir(dir.path()).entryList({QStringLiteral("log_*.log")}, QDir::Files);
        // The 25 old files and the freshly rotated main.log make 26. Keeping 20 removes the six
        // oldest, indexes 0 to 5, and leaves 6 to 24, which is 19, plus the new one.
        QCOMPARE(remaining.size(), 20);
        for (int i = 0; i < 6; ++i) {
            QVERIFY2(!remaining.contains(rotated.at(i)), qPrintable(rotated.at(i)));
        }
        for (int i = 6; i < 25; ++i) {
            QVERIFY2(remaining.contains(rotated.at(i)), qPrintable(rotated.at(i)));
        }
        // This file and notes.txt are older than the rotated ones and still remain, so clean-up
        // cannot be going by age alone.
        QCOMPARE(readText(dir.filePath(QStringLiteral("gateway.log"))),
                 QStringLiteral("gateway entries\n"));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("notes.txt"))));

        // Both outputs go on writing to their own current files.
        mainLog.logError(QStringLiteral("main entry"));
        gatewayLog.logError(QStringLiteral("gateway entry"));
        // The 1001 filler bytes have left with the rotated file, so the current one starts with a
        // log block.
        QVERIFY(readText(dir.filePath(QStringLiteral("main.log"))).startsWith(QStringLiteral("┌")));
        QVERIFY(readText(dir.filePath(QStringLiteral("main.log")))
                    .contains(QStringLiteral("│ main entry\n")));
        QVERIFY(readText(dir.filePath(QStringLiteral("gateway.log")))
                    .contains(QStringLiteral("│ gateway entry\n")));
    }

    void aVanishedCurrentFileIsOpenedAgainAtTheNextWrite_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("deleted by hand") << false;
        QTest::newRow("replaced by another file") << true;
    }
    void aVanishedCurrentFileIsOpenedAgainAtTheNextWrite()
    {
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        RotatingFileOutputOptions options = quietOptions();
        options.flushIntervalMs = 50;
        LogRepositoryImpl log(dir.path(), QStringLiteral("gateway.log"), nullptr, options);
        QTRY_VERIFY(log.output().isOpen());
        const QString path = dir.filePath(QStringLiteral("gateway.log"));

        log.logError(QStringLiteral("before"));
        QVERIFY(readText(path).contains(QStringLiteral("│ before\n")));
        // On Linux a removed file stays writable through an open handle, so writes would go on
        // without an error and be lost. The output has to notice that the path no longer leads to
        // its file.
        QVERIFY(QFile::remove(path));
        if (replaced) {
            // Now something does exist at the path, but it is a different file. Testing for mere
            // existence would not reveal the change.
            writeFile(path, "new file\n", QDateTime::currentDateTime());
        }

        log.logError(QStringLiteral("after an urgent write"));
        QVERIFY(readText(path).contains(QStringLiteral("│ after an urgent write\n")));
        // Entries already written went with the old file and are not written a second time.
        QVERIFY(!readText(path).contains(QStringLiteral("│ before\n")));

        // The same loss again, this time noticed by the write that the 50 ms timer starts.
        QVERIFY(QFile::remove(path));
        log.logInfo(QStringLiteral("after a timed write"));
        QTRY_VERIFY(readText(path).contains(QStringLiteral("│ after a timed write\n")));
    }

    void openingTheLatestLogFile()
    {
        QTemporaryDir dir;
        LogRepositoryImpl log(dir.path(), QStringLiteral("main.log"), nullptr, quietOptions());
        QTRY_VERIFY(log.output().isOpen());
        const QString path = dir.filePath(QStringLiteral("main.log"));

        UrlRecorder recorder;
        // Sends file URLs opened through QDesktopServices to the recorder, so no real program
        // starts.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
        QCOMPARE(QCoro::waitFor(failureOf(log.openLatestLogFile())), QString());
        QCOMPARE(recorder.urls, QList<QUrl>{QUrl::fromLocalFile(path)});

        // Deleted by hand: nothing to open, even with entries waiting.
        QVERIFY(QFile::remove(path));
        log.logInfo(QStringLiteral("waiting"));
        // The repository lives on the stack, so the shared_ptr gets a deleter that does nothing.
        // The repository must outlive the use case.
        OpenLatestLogFileUseCase useCase(
            std::shared_ptr<ILogRepository>(&log, [](ILogRepository*) {}));
        const QString failure = QCoro::waitFor(failureOf(useCase.execute()));
        // Taken away before the comparisons below, because a failing QCOMPARE returns from the
        // test at once and would skip this call.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(failure, QStringLiteral("Exception: Le dernier fichier de log n'existe pas."
                                         "|Le dernier fichier de log n'existe pas."));
        // Still the one URL from the first call: the failed attempt did not ask the desktop for
        // anything.
        QCOMPARE(recorder.urls.size(), 1);
    }

    void openingTheLogsFolderPassesThePathAsOneArgument()
    {
        QTemporaryDir dir;
        // A folder name that a shell would split and expand.
        const QString logs = dir.filePath(QStringLiteral("logs dir; $(touch pwned)"));
        const QString record = dir.filePath(QStringLiteral("arguments.txt"));
        const QString script = dir.filePath(QStringLiteral("fake-open.sh"));
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The script records the number of its arguments and the first of them. It writes to a
            // temporary name and renames the result, so once the record exists it is complete.
            file.write("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"" +
                       record.toUtf8() + "\"\n");
            // Closed before it is run, since Linux refuses to execute a file that is still open
            // for writing.
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        LogRepositoryImpl log(logs, QStringLiteral("main.log"), nullptr, quietOptions());
        // The setting lies outside the repository and outlasts this test, which is why xdg-open is
        // put back further down.
        FileSystemService::setOpenCommandForTesting(script);
        OpenLogsFolderUseCase useCase(
            std::shared_ptr<ILogRepository>(&log, [](ILogRepository*) {}));
        QCOMPARE(QCoro::waitFor(failureOf(useCase.execute())), QString());
        // The use case can finish before the launched script has done its work, so the record is
        // waited for.
        QTRY_VERIFY(QFileInfo::exists(record));
        // "1|" followed by the unchanged path: the spaces did not split it, and neither the
        // semicolon nor the $(...) was interpreted.
        QCOMPARE(readText(record), QStringLiteral("1|") + logs);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("pwned"))));

        FileSystemService::setOpenCommandForTesting(
            dir.filePath(QStringLiteral("missing-program")));
        const QString failure = QCoro::waitFor(failureOf(log.openLogsFolder()));
        // Restored before the check, so that a failing QVERIFY2 does not leave the missing program
        // set for the tests that follow.
        FileSystemService::setOpenCommandForTesting(QStringLiteral("xdg-open"));
        QVERIFY2(failure.startsWith(QStringLiteral("Exception: Failed to run ")),
                 qPrintable(failure));
    }

    void onlyErrorsAndExceptionsReachTheCloudSender()
    {
        QTemporaryDir dir;
        auto sender = std::make_shared<RecordingCloudSender>();
        LogRepositoryImpl log(dir.path(), QStringLiteral("main.log"), sender, quietOptions());
        const auto error = std::make_exception_ptr(std::runtime_error("boom"));

        log.logDebug(QStringLiteral("debug"));
        log.logInfo(QStringLiteral("info"));
        // Carries an exception and still does not reach the sender: the level decides, not the
        // presence of an error.
        log.logWarning(QStringLiteral("warning"), error);
        log.logError(QStringLiteral("error without details"));
        log.logError(QStringLiteral("error"), error, QStringLiteral("#0 frame"));
        log.logException(QStringLiteral("Unhandled error"), error, QStringLiteral("#0 other"));

        // Six calls give three records, in call order. They are there without running the event
        // loop, so the repository hands entries to the sender directly.
        QCOMPARE(int(sender->records.size()), 3);
        QCOMPARE(sender->records[0].level, QStringLiteral("error"));
        QCOMPARE(sender->records[0].message, QStringLiteral("error without details"));
        QCOMPARE(sender->records[0].error, QString());
        QCOMPARE(sender->records[0].stackTrace, QString());
        QCOMPARE(sender->records[1].level, QStringLiteral("error"));
        QCOMPARE(sender->records[1].error, QStringLiteral("boom"));
        QCOMPARE(sender->records[1].stackTrace, QStringLiteral("#0 frame"));
        // logException() reports the level as "exception", the same word that names the Fatal row
        // in the urgent-entry test.
        QCOMPARE(sender->records[2].level, QStringLiteral("exception"));
        QCOMPARE(sender->records[2].message, QStringLiteral("Unhandled error"));
        QCOMPARE(sender->records[2].stackTrace, QStringLiteral("#0 other"));
    }

    void logFilesAndTheirFolderAreOwnerOnly()
    {
        // The logs hold the user's e-mail and, in error blocks, patients' names.
        const QString folder = QCoro::waitFor(LogRepositoryImpl::getLogDirectoryPath());
        // In Qt's permission flags the last two hex digits are the group's and the others' rights.
        // Masking with 0x0077 and getting nothing means that neither has any access.
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(QFileInfo(folder).absolutePath()).permissions() & 0x0077,
                 QFileDevice::Permissions());

        QTemporaryDir dir;
        const QString logs = dir.filePath(QStringLiteral("logs"));
        QVERIFY(QDir().mkpath(logs));
        // 0x7755 lets group and others list and enter the folder. It exists before the
        // repositories do, so they have to tighten it and not just create it correctly.
        QVERIFY(QFile::setPermissions(logs, QFileDevice::Permissions(0x7755)));
        // A file left readable by an earlier version.
        const QString older = QDir(logs).filePath(QStringLiteral("gateway.log"));
        writeFile(older, "old\n", QDateTime::currentDateTime());
        // 0x6644 makes the old file readable by group and others, so opening an existing file has
        // to narrow its rights too.
        QVERIFY(QFile::setPermissions(older, QFileDevice::Permissions(0x6644)));
        LogRepositoryImpl main(logs, QStringLiteral("main.log"), nullptr, quietOptions());
        LogRepositoryImpl gateway(logs, QStringLiteral("gateway.log"), nullptr, quietOptions());
        QTRY_VERIFY(main.output().isOpen() && gateway.output().isOpen());
        // One urgent entry each, so that the rights are checked after a write as well as after
        // opening.
        main.logError(QStringLiteral("for a@b.fr"));
        gateway.logError(QStringLiteral("camera"));
        for (const QString& name : {QStringLiteral("main.log"), QStringLiteral("gateway.log")}) {
            const QFileInfo file(QDir(logs).filePath(name));
            QVERIFY(file.exists());
            QCOMPARE(file.permissions() & 0x0077, QFileDevice::Permissions());
        }
        QCOMPARE(QFileInfo(logs).permissions() & 0x0077, QFileDevice::Permissions());
    }

    void theLocatorHoldsBothInstancesInTheLogFolder()
    {
        const QString folder = QCoro::waitFor(LogRepositoryImpl::getLogDirectoryPath());
        QCOMPARE(folder, QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                             .filePath(QStringLiteral("logs")));
        // The folder already exists when getLogDirectoryPath() has answered, so callers need not
        // create it.
        QVERIFY(QFileInfo(folder).isDir());

        // The locator is shared by the whole process; starting from an empty one ensures that the
        // instances below come from initFeatureLog().
        sl().reset();
        QCoro::waitFor(initFeatureLog());
        // The locator hands out the interface, while currentFileName() is called on the
        // implementation. A cast to the wrong type gives null, which the QVERIFY below catches.
        const auto mainLog =
            std::dynamic_pointer_cast<LogRepositoryImpl>(sl().get<ILogRepository>());
        // The second instance is registered under the same interface and told apart by its name.
        const auto gatewayLog = std::dynamic_pointer_cast<LogRepositoryImpl>(
            sl().get<ILogRepository>(QStringLiteral("gatewayLog")));
        QVERIFY(mainLog && gatewayLog);
        QCOMPARE(mainLog->currentFileName(), QStringLiteral("main.log"));
        QCOMPARE(gatewayLog->currentFileName(), QStringLiteral("gateway.log"));
        QVERIFY(sl().get<OpenLogsFolderUseCase>());
        QVERIFY(sl().get<OpenLatestLogFileUseCase>());

        mainLog->logError(QStringLiteral("to the main file"));
        gatewayLog->logError(QStringLiteral("to the gateway file"));
        // Polled because the files may not be open yet; an urgent entry logged before that waits
        // for the opening.
        QTRY_VERIFY(readText(QDir(folder).filePath(QStringLiteral("main.log")))
                        .contains(QStringLiteral("│ to the main file\n")));
        QTRY_VERIFY(readText(QDir(folder).filePath(QStringLiteral("gateway.log")))
                        .contains(QStringLiteral("│ to the gateway file\n")));
        QVERIFY(!readText(QDir(folder).filePath(QStringLiteral("main.log")))
                     .contains(QStringLiteral("gateway file")));
        sl().reset();
    }
};

// Uses the GUI main function, unlike a purely non-graphical test, since QDesktopServices belongs
// to Qt GUI.
QTEST_MAIN(TestLogRepository)
#include "tst_log_repository.moc"
