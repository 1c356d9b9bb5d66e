/*
 * Compares how exactly, how fast and with how much memory this program and other builds of it read
 * the names on a corpus of camera pages. Pages missing from the folder are written first, then a
 * pool of threads takes one reader and page pair at a time. Each reading passes through two
 * processes: this program again as a helper, which starts the reader, waits for it and adds its
 * peak memory to the answer. The parsed answers land in lists that run parallel to the page list,
 * and the tables and the results file are made from them once the pool has finished.
 */
#include "tools/bench_name_pages/corpus_bench.h"

#include "src/features/image_processing/ocr/domain/usecases/clean_ocr_text_for_patient_name_use_case.h"
#include "testing/pictures/camera_pages.h"
#include "tools/bench_mass_import/bench_figures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTextStream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this; it hands the helper the same environment as this
// process.
extern char** environ;

namespace orvanta::bench {

namespace {

using testing::CameraPage;

// An empty list of kinds means the whole corpus, and the folder may stay empty only when the pages
// are merely listed.
struct Options {
    QString folder;
    // Other builds of this program to read the same pages with, each labelled by its path.
    QStringList against;
    QStringList kinds;
    int jobs = 4;
    bool listOnly = false;
};

// What one reader made of one page.
struct Reading {
    // Set from the helper's exit status, then cleared again if its answer holds no line for the
    // page. A page on which nothing was recognised still counts as run.
    bool ran = false;
    QString text; // the recognised lines joined by " / "; empty when nothing was read
    double cpuSeconds = 0;
    double peakMb = 0;
    bool exact = false;
};

// readings has one entry per page, at the page's index in the page list. The tables rely on that
// order and look nothing up by name.
struct Reader {
    QString label;
    QString program;
    QList<Reading> readings;
};

// Runs `work(index)` for every index below `count`, `jobs` at a time.
void runPooled(int count, int jobs, const std::function<void(int)>& work)
{
    // Each worker draws the next index from the shared counter, so no index is handed out twice
    // and a slow one holds up one thread only. With 3 jobs and a count of 5, indices 0 to 4 are
    // worked on, and 5, 6 and 7 each end a worker.
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < std::max(1, jobs); ++worker) {
        workers.emplace_back([&] {
            for (int index = next++; index < count; index = next++) {
                work(index);
            }
        });
    }
    // Joining before returning keeps the references captured by the workers valid, and lets the
    // caller read the results without a lock.
    for (std::thread& worker : workers) {
        worker.join();
    }
}

bool writeMissingPages(const QDir& folder, const QList<CameraPage>& pages, int jobs)
{
    QList<CameraPage> missing;
    for (const CameraPage& page : pages) {
        // Files already in the folder are kept by name, so later runs read the same pictures and
        // skip the rendering.
        if (!QFileInfo::exists(folder.filePath(page.fileName))) {
            missing.append(page);
        }
    }
    if (missing.isEmpty()) {
        return true;
    }
    QTextStream(stderr) << "writing " << missing.size() << " pages into " << folder.path() << "\n";
    std::atomic<bool> failed{false};
    std::atomic<int> written{0};
    runPooled(static_cast<int>(missing.size()), jobs, [&](int index) {
        const CameraPage& page = missing.at(index);
        const QByteArray bytes = testing::photographCameraPage(page);
        // Written whole under another name first: an interrupted run leaves no half page.
        const QString path = folder.filePath(page.fileName);
        QFile file(path + QStringLiteral(".part"));
        // QFile buffers its writes, so a full disk may show only at the flush; it is checked
        // before the file gets its final name. One failure does not stop the other pages, but
        // makes the whole step answer false.
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) ||
            file.write(bytes) != bytes.size() || !file.flush()) {
            failed = true;
            return;
        }
        file.close();
        if (!QFile::rename(file.fileName(), path)) {
            failed = true;
            return;
        }
        // The value returned by the increment belongs to one thread alone, so each twentieth page
        // is reported once.
        const int done = ++written;
        if (done % 20 == 0) {
            QTextStream(stderr) << "  " << done << " / " << missing.size() << "\n";
        }
    });
    if (failed) {
        QTextStream(stderr) << "could not write every page\n";
    }
    return !failed;
}

// Runs `peak-of program page` (this program's helper) in a child of its own and answers its
// standard output. The helper, not this process, starts the reader: a process's peak resident
// set starts at its parent's, and this one holds pages while it writes them.
QByteArray runChild(const QString& program, const QString& page, bool& ran)
{
    // Cleared first so that each early return below reports a reading that did not run.
    ran = false;
    int pipeEnds[2] = {-1, -1};
    // Several threads start children at once. Without close-on-exec, a child of another thread
    // could inherit this write end and hold off the end of file until it exits. The copy made on
    // standard output does not carry the flag, so the helper keeps it.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The helper is always this program, also when another build does the reading, so the other
    // builds need to know only the `sizes` mode.
    const QByteArray helperBytes = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray programBytes = QFile::encodeName(program);
    const QByteArray pageBytes = QFile::encodeName(page);
    QByteArray mode("peak-of");
    // The pointers lead into the byte arrays above, which must therefore live until posix_spawn
    // has returned.
    char* argv[] = {const_cast<char*>(helperBytes.constData()), mode.data(),
                    const_cast<char*>(programBytes.constData()),
                    const_cast<char*>(pageBytes.constData()), nullptr};
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, helperBytes.constData(), &actions, nullptr, argv, environ);
    // The write end is closed here as well, since the loop below would otherwise wait forever on a
    // pipe this process itself holds open.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    QByteArray output;
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return {};
    }
    char buffer[4096];
    // The pipe is emptied before the child is waited for: a child with more output than the pipe
    // can hold would block, and the wait with it. An interrupted read is tried again.
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, got);
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A helper ended by a signal or by a status other than 0 counts as not run.
    ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return output;
}

// The page's line of a `sizes` answer: "SIDE\tSECONDS s\tFILENAME\tTEXT".
// The helper adds "peak KB\tKB".
void parseSizesAnswer(const QByteArray& output, Reading& reading)
{
    bool found = false;
    // For example "1024\t3.25 s\tp1.jpg\tA / B" gives 3.25 seconds and the text "A / B", and "peak
    // KB\t204800" gives 200 MB. Lines of another shape are skipped, the empty one after the last
    // line break among them.
    for (const QString& line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() == 2 && fields.at(0) == QLatin1String("peak KB")) {
            reading.peakMb = fields.at(1).toDouble() / 1024.0;
            continue;
        }
        if (fields.size() < 4 || !fields.at(1).endsWith(QLatin1String(" s"))) {
            continue;
        }
        reading.cpuSeconds = fields.at(1).chopped(2).toDouble();
        // Joining from the fourth field on restores tabs that belong to the text itself.
        const QString text = fields.mid(3).join(QLatin1Char('\t'));
        reading.text = text == QLatin1String("(nothing)") || text == QLatin1String("(unreadable)")
                           ? QString()
                           : text;
        found = true;
    }
    // A clean exit without a line for the page is a failure too, which keeps it apart from a page
    // read as empty.
    reading.ran = reading.ran && found;
}

// The page is read exactly when one of the name lines the application keeps from the text
// holds every word of the expected name, letters, accents and case as printed.
bool readsExactly(const QString& joinedLines, const QString& expectedName)
{
    if (joinedLines.isEmpty()) {
        return false;
    }
    // The recogniser's lines were joined by " / " for the one-line answer and are taken apart
    // again here, because the extraction works on separate lines.
    const std::optional<QString> hint = CleanOcrTextForPatientNameUseCase::extractHintFromText(
        joinedLines.split(QStringLiteral(" / ")).join(QLatin1Char('\n')));
    if (!hint) {
        return false;
    }
    const QStringList expected = expectedName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& line : hint->split(QLatin1Char('\n'))) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Order and extra words do not matter, but the words must stand on one line: for "A B" the
        // line "B A C" passes, while "A b" fails, as does "A" with "B" on the next line.
        if (std::all_of(expected.begin(), expected.end(),
                        [&words](const QString& word) { return words.contains(word); })) {
            return true;
        }
    }
    return false;
}

// The totals for one reader over one kind of page, or over all of them. Failed readings are
// included in the page count, so the exact share is out of the pages asked for.
struct Figures {
    int pages = 0;
    int exact = 0;
    int failed = 0;
    QList<double> seconds;
    QList<double> peaksMb;
};

Figures figuresOf(const Reader& reader, const QList<CameraPage>& pages, const QString& kind)
{
    Figures figures;
    for (qsizetype index = 0; index < pages.size(); ++index) {
        // An empty kind selects every page; the closing row of the table uses that.
        if (!kind.isEmpty() && pages.at(index).kind != kind) {
            continue;
        }
        const Reading& reading = reader.readings.at(index);
        ++figures.pages;
        figures.exact += reading.exact ? 1 : 0;
        figures.failed += reading.ran ? 0 : 1;
        figures.seconds.append(reading.cpuSeconds);
        figures.peaksMb.append(reading.peakMb);
    }
    return figures;
}

QString cells(const Figures& figures)
{
    const auto most = [](const QList<double>& values) {
        return values.isEmpty() ? 0.0 : *std::max_element(values.begin(), values.end());
    };
    QString exact = QStringLiteral("%1/%2").arg(figures.exact).arg(figures.pages);
    if (figures.failed > 0) {
        exact += QStringLiteral(" (%1 failed)").arg(figures.failed);
    }
    // The widths add up to 41 with the four spaces between them, the width the header gives each
    // label. They are minimums, so a longer first cell such as "37/40 (2 failed)" pushes the rest
    // of its row to the right.
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(exact, 9)
        .arg(median(figures.seconds), 7, 'f', 2)
        .arg(most(figures.seconds), 7, 'f', 2)
        .arg(median(figures.peaksMb), 7, 'f', 0)
        .arg(most(figures.peaksMb), 7, 'f', 0);
}

void printTables(QTextStream& out, const QList<Reader>& readers, const QList<CameraPage>& pages)
{
    QStringList kinds;
    for (const CameraPage& page : pages) {
        // Kinds keep the order in which they first occur among the pages. A set would lose it.
        if (!kinds.contains(page.kind)) {
            kinds.append(page.kind);
        }
    }
    QString header =
        QStringLiteral("%1 %2").arg(QStringLiteral("kind"), -26).arg(QStringLiteral("pages"), 5);
    QString units = QStringLiteral("%1 %2").arg(QString(), -26).arg(QString(), 5);
    for (const Reader& reader : readers) {
        header += QStringLiteral(" | %1").arg(reader.label, -41);
        units += QStringLiteral(" | %1 %2 %3 %4 %5")
                     .arg(QStringLiteral("exact"), 9)
                     .arg(QStringLiteral("CPU med"), 7)
                     .arg(QStringLiteral("CPU max"), 7)
                     .arg(QStringLiteral("MB med"), 7)
                     .arg(QStringLiteral("MB max"), 7);
    }
    out << header << "\n" << units << "\n";
    // The page count is taken from the first reader, as it is the same for each of them, so the
    // list of readers must not be empty.
    const auto row = [&](const QString& label, const QString& kind) {
        QString line = QStringLiteral("%1 %2")
                           .arg(label, -26)
                           .arg(figuresOf(readers.first(), pages, kind).pages, 5);
        for (const Reader& reader : readers) {
            line += QStringLiteral(" | ") + cells(figuresOf(reader, pages, kind));
        }
        out << line << "\n";
    };
    for (const QString& kind : kinds) {
        row(kind, kind);
    }
    row(QStringLiteral("all"), QString());
    out << "CPU in seconds of the reading thread, peak resident set of the reading process\n";
}

void printDisagreements(QTextStream& out, const QList<Reader>& readers,
                        const QList<CameraPage>& pages)
{
    if (readers.size() < 2) {
        return;
    }
    out << "\npages read exactly by some readers only:\n";
    int count = 0;
    for (qsizetype index = 0; index < pages.size(); ++index) {
        QStringList exactFor;
        for (const Reader& reader : readers) {
            if (reader.readings.at(index).exact) {
                exactFor.append(reader.label);
            }
        }
        // Pages that all readers or none of them read exactly say nothing about a difference. With
        // three readers, those exact for one or two are listed.
        if (exactFor.isEmpty() || exactFor.size() == readers.size()) {
            continue;
        }
        ++count;
        const CameraPage& page = pages.at(index);
        out << page.fileName << " (" << page.sizePx.width() << "x" << page.sizePx.height()
            << ", expected " << page.expectedName << "): exact for "
            << exactFor.join(QStringLiteral(", ")) << "\n";
        for (const Reader& reader : readers) {
            const Reading& reading = reader.readings.at(index);
            out << "    " << reader.label << ": "
                << (reading.text.isEmpty() ? QStringLiteral("(nothing)") : reading.text) << "\n";
        }
    }
    if (count == 0) {
        out << "none\n";
    }
}

// Every reading, one line each, for a later look without reading again.
void writeResults(const QDir& folder, const QList<Reader>& readers, const QList<CameraPage>& pages)
{
    // An earlier results file is replaced. If it cannot be opened, the run goes on, as the tables
    // are printed by then.
    QFile file(folder.filePath(QStringLiteral("readings.tsv")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return;
    }
    QTextStream out(&file);
    out << "reader\tpage\tkind\tface\texpected\texact\tCPU s\tpeak MB\tread\n";
    for (const Reader& reader : readers) {
        for (qsizetype index = 0; index < pages.size(); ++index) {
            const CameraPage& page = pages.at(index);
            const Reading& reading = reader.readings.at(index);
            out << reader.label << "\t" << page.fileName << "\t" << page.kind << "\t"
                << testing::faceName(page.face) << "\t" << page.expectedName << "\t"
                << (reading.exact ? "yes" : "no") << "\t"
                << QString::number(reading.cpuSeconds, 'f', 3) << "\t"
                << QString::number(reading.peakMb, 'f', 0) << "\t" << reading.text << "\n";
        }
    }
}

// The folder a build of this program belongs to: "r445" for r445/build/bin/bench_name_pages.
QString readerLabel(const QString& program)
{
    QStringList folders =
        QFileInfo(program).absolutePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Build folders are dropped from the end only, and a path made of nothing else falls back to
    // the program as given. Labels may coincide, which is why the full path is printed beside each
    // one before the tables.
    while (!folders.isEmpty() &&
           (folders.last() == QLatin1String("bin") || folders.last() == QLatin1String("build"))) {
        folders.removeLast();
    }
    return folders.isEmpty() ? program : folders.last();
}

bool parseOptions(const QStringList& arguments, Options& options)
{
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        const QString& argument = arguments.at(at);
        const bool hasValue = at + 1 < arguments.size();
        // The increment in these branches consumes the value along with its option. An option that
        // lacks its value falls through to the last branch and is refused, as is a second folder.
        if (argument == QLatin1String("--against") && hasValue) {
            options.against.append(arguments.at(++at));
        } else if (argument == QLatin1String("--kinds") && hasValue) {
            options.kinds = arguments.at(++at).split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (argument == QLatin1String("--jobs") && hasValue) {
            // Text that is not a number converts to 0 and so becomes one job.
            options.jobs = std::max(1, arguments.at(++at).toInt());
        } else if (argument == QLatin1String("--list")) {
            options.listOnly = true;
        } else if (!argument.startsWith(QLatin1String("--")) && options.folder.isEmpty()) {
            options.folder = argument;
        } else {
            return false;
        }
    }
    return options.listOnly || !options.folder.isEmpty();
}

} // namespace

int runPeakOf(const char* program, const char* page)
{
    const pid_t child = ::fork();
    if (child < 0) {
        return 1;
    }
    if (child == 0) {
        // execv returns only when it fails. The child then leaves through _exit, which skips the
        // exit handlers and stream buffers copied from the parent, and its 127 is passed on as
        // this helper's own status.
        char mode[] = "sizes";
        char side[] = "1024";
        char* argv[] = {const_cast<char*>(program), mode, side, const_cast<char*>(page), nullptr};
        ::execv(program, argv);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child rather than a sum over children, and the wait is
    // repeated when a signal interrupts it.
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            return 1;
        }
    }
    // Linux gives this figure in kilobytes. The reader writes to the same standard output and has
    // ended by now, so its answer stands before this line.
    std::printf("peak KB\t%ld\n", usage.ru_maxrss);
    std::fflush(stdout);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Answers 2 for wrong arguments and 1 when the pages cannot be written. Failed readings do not
// change the 0; they show up in the tables.
int runCorpusBench(const QStringList& arguments)
{
    Options options;
    if (!parseOptions(arguments, options)) {
        QTextStream(stderr) << "usage: bench_name_pages corpus DIR [--against PROGRAM]... "
                               "[--kinds K1,K2] [--jobs N] [--list]\n";
        return 2;
    }
    QList<CameraPage> pages;
    for (const CameraPage& page : testing::cameraPageCorpus()) {
        if (options.kinds.isEmpty() || options.kinds.contains(page.kind)) {
            pages.append(page);
        }
    }
    QTextStream out(stdout);
    // Listing ends here, before the folder is created or a page rendered.
    if (options.listOnly) {
        for (const CameraPage& page : pages) {
            out << page.fileName << "\t" << page.kind << "\t" << testing::faceName(page.face)
                << "\t" << page.sizePx.width() << "x" << page.sizePx.height() << "\t"
                << page.expectedName << "\n";
        }
        out << pages.size() << " pages\n";
        return 0;
    }
    const QDir folder(options.folder);
    QDir().mkpath(folder.path());
    if (!writeMissingPages(folder, pages, options.jobs)) {
        return 1;
    }
    // This build comes first, so there is always at least one reader for the tables.
    QList<Reader> readers{{QStringLiteral("today"), QCoreApplication::applicationFilePath(), {}}};
    for (const QString& program : options.against) {
        readers.append({readerLabel(program), program, {}});
    }
    for (Reader& reader : readers) {
        // Sized before the pool starts: the tasks write to their own entry without a lock, so no
        // list may grow while they run.
        reader.readings.resize(pages.size());
    }
    const int perReader = static_cast<int>(pages.size());
    std::mutex progress;
    std::atomic<int> done{0};
    runPooled(perReader * static_cast<int>(readers.size()), options.jobs, [&](int task) {
        // Every reader's pages interleaved, so that all see the same load.
        Reader& reader = readers[task % readers.size()];
        // With 2 readers, task 5 is reader 1 on page 2, and task 4 is reader 0 on the same page.
        const int index = task / static_cast<int>(readers.size());
        Reading& reading = reader.readings[index];
        const QString path = folder.absoluteFilePath(pages.at(index).fileName);
        const QByteArray output = runChild(reader.program, path, reading.ran);
        if (reading.ran) {
            parseSizesAnswer(output, reading);
        }
        // Judged after the parsing, which may have cleared `ran`.
        reading.exact = reading.ran && readsExactly(reading.text, pages.at(index).expectedName);
        const int finished = ++done;
        if (finished % 25 == 0) {
            // The counter is atomic already; the lock keeps two progress lines from mixing.
            const std::lock_guard<std::mutex> lock(progress);
            QTextStream(stderr) << "  read " << finished << " / " << perReader * readers.size()
                                << "\n";
        }
    });
    for (const Reader& reader : readers) {
        out << reader.label << ": " << reader.program << "\n";
    }
    out << options.jobs << " readings at a time, load " << loadAverage() << "\n\n";
    printTables(out, readers, pages);
    printDisagreements(out, readers, pages);
    writeResults(folder, readers, pages);
    return 0;
}

} // namespace orvanta::bench
