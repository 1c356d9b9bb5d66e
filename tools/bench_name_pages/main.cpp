// Reads name pages with the plug-in's text recognizer and prints, for each longest side a JPEG
// page is read at, what every page gave and the processor time it took (one engine, one thread):
//
//   bench_name_pages sizes SIDE[,SIDE...] PAGE...      e.g. sizes 4096,2048,1024 IMG_0001.JPG
//
// and the peak memory (resident set) of a process that reads one 6000 x 4000 name page, alone
// and followed by a gibibyte of zeros (a sparse file), as medians over the runs:
//
//   bench_name_pages memory [runs=5]
//
// and, for the pages that cost a reader the most (dense print, a letter, scattered words, a long
// strip, the most scans a page may have and more, a bright photo, tiny files declaring huge
// sizes) and name pages in several faces, each read in a process of its own: processor time,
// peak memory, the reader's counts and what it read, as medians over the runs (the pages are
// written into DIR first when missing):
//
//   bench_name_pages hard DIR [runs=3] [PAGE...]
//
// and, on a corpus of name pages as a practice's camera photographs them (cards, names alone,
// letters, letterheads, forms, labels, in four faces), how many names each reader reads exactly,
// at what processor time and peak memory, against other builds' readers when given (each
// labelled by the folder above its build folder):
//
//   bench_name_pages corpus DIR [--against PROGRAM]... [--kinds K1,K2] [--jobs N] [--list]

#include "outside_plugins/glyphwell/grey_jpeg_decode.h"
#include "outside_plugins/glyphwell/text_recognizer.h"
#include "testing/pictures/jpeg_coding.h"
#include "testing/pictures/print_pages.h"
#include "tools/bench_mass_import/bench_figures.h"
#include "tools/bench_name_pages/corpus_bench.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace orvanta;

namespace {

// Counts the calling thread's processor time only, so waiting and work done on other threads stay
// out of the figure. Only the difference between two calls means anything.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // For example, 2 s and 500000000 ns give 2.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Keeps one reading on one output line, since the parent processes split a child's answer at tabs
// and the tables hold one page a line: "A\nB" becomes "A / B". The status is tested first, so a
// page that could not be read is told apart from one read as empty.
QString oneLine(const RecognizedText& recognized)
{
    if (recognized.status != RecognizedText::Status::Read) {
        return QStringLiteral("(unreadable)");
    }
    return recognized.text.isEmpty()
               ? QStringLiteral("(nothing)")
               : recognized.text.split(QLatin1Char('\n')).join(QStringLiteral(" / "));
}

// Takes at least one page, which main's argument count ensures, because the first page also warms
// the engine. Each side gets a new recognizer, so no engine state passes from one size to the
// next.
int readAtSizes(const QStringList& sides, const QStringList& pages)
{
    QTextStream out(stdout);
    for (const QString& side : sides) {
        TextRecognizer recognizer;
        // A side that is not a number turns into 0 here and is handed on as such.
        recognizer.setMaxJpegReadSidePx(side.toInt());
        // The engine's start is not counted.
        recognizer.recognizeFile(pages.first());
        QList<double> seconds;
        // The first page is read again here, so it counts in the median like the others.
        for (const QString& page : pages) {
            const double before = threadCpuSeconds();
            const RecognizedText recognized = recognizer.recognizeFile(page);
            seconds.append(threadCpuSeconds() - before);
            out << side << "\t" << QString::number(seconds.last(), 'f', 3) << " s\t"
                << QFileInfo(page).fileName() << "\t" << oneLine(recognized) << "\n";
            // Shows each page as soon as it is read, which matters when a list takes minutes.
            out.flush();
        }
        out << "longest side " << side << ": median "
            << QString::number(bench::median(seconds), 'f', 3) << " CPU-s a page over "
            << pages.size() << " pages\n\n";
    }
    return 0;
}

// The peak resident set of this process image in KB ("VmHWM", which starts again at exec,
// where the resource usage keeps the peak of the process that was forked).
qint64 peakResidentKb()
{
    // A Linux file of the process itself. Without it the answer is 0, which stands for "unknown",
    // not for a small peak.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // A line such as "VmHWM:\t  204800 kB" loses its six-character label, then the blanks around
    // it, and the part before the next space gives 204800.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return 0;
}

// The child: one reading, then its peak resident set in KB.
int readOnce(const QString& page)
{
    // No longest side is set, so the page is read with the recognizer's own default.
    TextRecognizer recognizer;
    const RecognizedText recognized = recognizer.recognizeFile(page);
    // The peak is taken after the reading, so it covers the decoding and the engine. measureMemory
    // cuts this line at its first tab: kilobytes before it, text after it.
    QTextStream(stdout) << peakResidentKb() << "\t" << oneLine(recognized) << "\n";
    return 0;
}

// Both files hold the same picture and differ only in the zeros at the end, so a higher peak for
// the second shows what the file's length alone costs. The folder and both files go when the
// function returns.
int measureMemory(int runs)
{
    QTemporaryDir folder;
    const QString page = folder.filePath(QStringLiteral("page.jpg"));
    const QString padded = folder.filePath(QStringLiteral("padded.jpg"));
    bool saved = false;
    {
        // The block frees the picture, 6000 x 4000 x 4 bytes or 96 MB, before the children are
        // started.
        QImage card(6000, 4000, QImage::Format_RGB32);
        card.fill(qRgb(250, 250, 250));
        QPainter painter(&card);
        QFont font(QStringLiteral("DejaVu Sans"));
        // Whole-number division: letters are set at 333 pixels.
        font.setPixelSize(4000 / 12);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(card.rect(), Qt::AlignCenter, QStringLiteral("MARTIN Claire"));
        // Painting has to end before the picture is saved.
        painter.end();
        saved = card.save(page, "JPEG", 90);
    }
    // The order matters: the copy needs the saved page, and the truncation needs the copy.
    // Lengthening a file with truncate adds bytes that read as zeros without writing them to disk.
    if (!saved || !QFile::copy(page, padded) ||
        ::truncate(QFile::encodeName(padded).constData(),
                   QFileInfo(page).size() + qint64(1024) * 1024 * 1024) != 0) {
        qWarning() << "could not write the pages";
        return 1;
    }
    QTextStream out(stdout);
    for (const QString& path : {page, padded}) {
        QList<double> peaksMb;
        QString read;
        for (int run = 0; run < runs; ++run) {
            // This same program is started again for each run, so every peak belongs to a single
            // reading and nothing is kept warm from the run before.
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("memory-once"), path});
            // -1 waits without a time limit; a slow reading is measured, not cut off.
            child.waitForFinished(-1);
            const QString answer = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
            // Kilobytes to megabytes: 204800 becomes 200.
            peaksMb.append(answer.section(QLatin1Char('\t'), 0, 0).toDouble() / 1024.0);
            // Everything after the first tab, so tabs inside the recognized text survive. The text
            // of the last run is the one printed.
            read = answer.section(QLatin1Char('\t'), 1);
        }
        out << QFileInfo(path).fileName() << " (" << QFileInfo(path).size() / 1024 << " KB): peak "
            << QString::number(bench::median(peaksMb), 'f', 1) << " MB median of " << runs
            << " runs, read " << read << ", load " << bench::loadAverage() << "\n";
    }
    return 0;
}

using orvanta::testing::JpegCoding;
using orvanta::testing::PrintFace;

// The name is both the file's name in DIR and what the command line selects by. The picture is a
// function rather than bytes, so that a page is painted and coded only when its file is missing.
struct HardPage {
    QString name;
    std::function<QByteArray()> make;
};

JpegCoding progressive()
{
    JpegCoding coding;
    coding.progressive = true;
    return coding;
}

// Only builds the list; no page is painted here. The lambdas capture by value because they run
// after this function has returned and its locals are gone.
QList<HardPage> hardPages()
{
    using namespace orvanta::testing;
    const QSize camera(6000, 4000);
    // The text size is a fraction of the picture's height, kept as a real number: 4000 / 114 is
    // about 35.1 pixels.
    const auto namePage = [camera](const QString& name, int fraction, PrintFace face) {
        return renderNamePage(name, qreal(camera.height()) / fraction, camera, face);
    };
    JpegCoding manyScans;
    manyScans.progressiveScans = 500;
    JpegCoding cmykProgressive = progressive();
    cmykProgressive.colours = JpegCoding::Colours::Cmyk;
    JpegCoding fullChromaProgressive = progressive();
    fullChromaProgressive.fullChroma = true;
    JpegCoding twoHundredScans;
    twoHundredScans.progressiveScans = 200;
    // Gives back a function, not a page: the inner lambda carries its own copies of the scan count
    // and of namePage and does the work when called.
    const auto scansPage = [=](int scans) {
        return [=] {
            JpegCoding coding;
            coding.progressiveScans = scans;
            return encodeJpeg(namePage(QStringLiteral("LEFÈVRE Hélène"), 114, PrintFace::Sans),
                              coding);
        };
    };
    // Same scheme as scansPage, with the sampling factors of the three components as the
    // parameter.
    const auto sampledPage = [=](const QString& sampling) {
        return [=] {
            JpegCoding coding = progressive();
            coding.sampling = sampling;
            return encodeJpeg(namePage(QStringLiteral("LEFÈVRE Hélène"), 114, PrintFace::Sans),
                              coding);
        };
    };
    // Keeps the text at the same share of the height as the 24-megapixel pages: 4912 / 114.0 is
    // about 43.1 pixels.
    const auto largeNamePage = [](QSize size) {
        return renderNamePage(QStringLiteral("LEFÈVRE Hélène"), size.height() / 114.0, size);
    };
    return {
        {"name-cmyk-progressive-24mp",
         [=] {
             return encodeJpeg(namePage(QStringLiteral("LEFÈVRE Hélène"), 114, PrintFace::Sans),
                               cmykProgressive);
         }},
        {"name-444-progressive-24mp",
         [=] {
             return encodeJpeg(namePage(QStringLiteral("LEFÈVRE Hélène"), 114, PrintFace::Sans),
                               fullChromaProgressive);
         }},
        {"name-200-scans",
         [=] {
             return encodeJpeg(namePage(QStringLiteral("LEFÈVRE Hélène"), 114, PrintFace::Sans),
                               twoHundredScans);
         }},
        {"name-most-scans", scansPage(kMaxJpegScans)},
        {"name-luma-below-chroma-progressive-24mp", sampledPage(QStringLiteral("1x1,2x2,2x2"))},
        {"name-luma-below-chroma-vertically-progressive-24mp",
         sampledPage(QStringLiteral("2x1,2x2,2x2"))},
        {"name-100-scans", scansPage(100)},
        {"name-444-progressive-36mp",
         [=] {
             return encodeJpeg(largeNamePage(QSize(7360, 4912)), fullChromaProgressive);
         }},
        {"name-444-progressive-48mp",
         [=] {
             return encodeJpeg(largeNamePage(QSize(8480, 5664)), fullChromaProgressive);
         }},
        {"name-48mp",
         [=] {
             return encodeJpeg(largeNamePage(QSize(8480, 5664)));
         }},
        {"dense-9pt",
         [=] {
             return encodeJpeg(renderDensePage(30, camera));
         }},
        {"dense-9pt-most-scans",
         [=] {
             // The scan count follows the reader's own limit, but a file already in DIR keeps the
             // count it was written with.
             JpegCoding coding;
             coding.progressiveScans = kMaxJpegScans;
             return encodeJpeg(renderDensePage(30, camera), coding);
         }},
        {"dense-9pt-500-scans",
         [=] {
             JpegCoding coding;
             coding.progressiveScans = 500;
             return encodeJpeg(renderDensePage(30, camera), coding);
         }},
        {"dense-9pt-progressive",
         [=] {
             return encodeJpeg(renderDensePage(30, camera), progressive());
         }},
        {"letter",
         [=] {
             return encodeJpeg(
                 renderLetter(QStringLiteral("Patient : LEFÈVRE Hélène"), 40, 80, 26, camera));
         }},
        {"letter-progressive",
         [=] {
             return encodeJpeg(
                 renderLetter(QStringLiteral("Patient : LEFÈVRE Hélène"), 40, 80, 26, camera),
                 progressive());
         }},
        {"scattered",
         [=] {
             return encodeJpeg(renderScatteredWords(14, 15, 30, camera));
         }},
        {"scattered-progressive",
         [=] {
             return encodeJpeg(renderScatteredWords(14, 15, 30, camera), progressive());
         }},
        {"strip-65500x1526",
         [=] {
             // 65500 x 1526 is just under 100 million pixels, in a shape where one side is close
             // to the 65535 that a JPEG header can state.
             return encodeJpeg(
                 renderNamePage(QStringLiteral("Séance du 14 mai 2024"), 12, QSize(65500, 1526)));
         }},
        {"name-500-scans",
         [=] {
             return encodeJpeg(namePage(QStringLiteral("LEFÈVRE Hélène"), 114, PrintFace::Sans),
                               manyScans);
         }},
        {"bright-noise-progressive",
         [=] {
             return encodeJpeg(renderBrightNoise(camera), progressive());
         }},
        {"tiny-cmyk-progressive-10000",
         [=] {
             // The coded data is that of a 32 x 32 page while the size asked for is 10000 x 10000,
             // so memory reserved from the declared size is far out of proportion to the file.
             return withDeclaredSize(
                 encodeJpeg(renderNamePage(QStringLiteral("A"), 8, QSize(32, 32)), cmykProgressive),
                 10000, 10000);
         }},
        {"cmyk-progressive-100mp",
         [=] {
             return encodeJpeg(
                 renderNamePage(QStringLiteral("LEFÈVRE Hélène"), 8000 / 20.0, QSize(12000, 8000)),
                 cmykProgressive);
         }},
        {"name-sans-1-114",
         [=] {
             return encodeJpeg(namePage(QStringLiteral("LEFÈVRE Hélène"), 114, PrintFace::Sans));
         }},
        {"name-bold-1-140",
         [=] {
             return encodeJpeg(namePage(QStringLiteral("CÔTÉ Anaïs"), 140, PrintFace::SansBold));
         }},
        {"name-serif-1-125",
         [=] {
             return encodeJpeg(namePage(QStringLiteral("LEFÈVRE Hélène"), 125, PrintFace::Serif));
         }},
        {"name-serif-1-114",
         [=] {
             return encodeJpeg(namePage(QStringLiteral("LEFÈVRE Hélène"), 114, PrintFace::Serif));
         }},
    };
}

// The child: the engine started on a blank picture, then one reading of the page.
int readHardOnce(const QString& page)
{
    // The blank picture lets the engine start before the clock does. The peak still includes that
    // start, because it covers the whole process.
    QTemporaryDir folder;
    const QString blank = folder.filePath(QStringLiteral("blank.png"));
    QImage white(64, 64, QImage::Format_Grayscale8);
    white.fill(255);
    white.save(blank);
    TextRecognizer recognizer;
    recognizer.recognizeFile(blank);
    ReadingWork work;
    const double before = threadCpuSeconds();
    // Only this second reading is given the work counters, so the blank picture does not appear in
    // them.
    const RecognizedText recognized = recognizer.recognizeFile(page, &work);
    const double seconds = threadCpuSeconds() - before;
    // The order of these fields is a contract: measureHardPages takes the first two by position
    // and prints the rest under its own header, so a change here needs the same change there.
    QTextStream(stdout) << QString::number(seconds, 'f', 3) << "\t" << peakResidentKb() << "\t"
                        << work.fileDecodes << "\t" << work.engineReadings << "\t"
                        << work.recognizedRows << "\t"
                        << QString::number(work.recognizedRowWidths, 'f', 0) << "\t"
                        << QString::number(work.enginePixels / 1e6, 'f', 2) << "\t"
                        << oneLine(recognized) << "\n";
    return 0;
}

// An empty list of names means all pages; otherwise names must match exactly, and an unknown one
// selects nothing. The first failure ends the bench with 1, after the rows already printed.
int measureHardPages(const QString& folderPath, int runs, const QStringList& only)
{
    QDir folder(folderPath);
    QDir().mkpath(folder.path());
    QTextStream out(stdout);
    out << "page\tCPU-s\tpeak MB\tdecodes\treadings\trows\twidths\tengine MP\tread\n";
    for (const HardPage& page : hardPages()) {
        if (!only.isEmpty() && !only.contains(page.name)) {
            continue;
        }
        const QString path = folder.filePath(page.name + QStringLiteral(".jpg"));
        // An existing file is used as it is, so after changing a page's recipe its file must be
        // deleted to take effect.
        if (!QFileInfo::exists(path)) {
            QFile file(path);
            const QByteArray bytes = page.make();
            // Empty bytes stop the test before the file is opened, so a page that could not be
            // made leaves no empty file that the next run would take for a finished one.
            if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) ||
                file.write(bytes) != bytes.size()) {
                qWarning() << "could not write" << path;
                return 1;
            }
        }
        QList<double> seconds;
        QList<double> peaksMb;
        QString counts;
        for (int run = 0; run < runs; ++run) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("hard-once"), path});
            child.waitForFinished(-1);
            const QStringList fields =
                QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char('\t'));
            // A child that ended before printing leaves an empty answer, which splits into a
            // single field.
            if (fields.size() < 7) {
                qWarning() << "the reading of" << path << "failed";
                return 1;
            }
            seconds.append(fields.at(0).toDouble());
            peaksMb.append(fields.at(1).toDouble() / 1024.0);
            // Counts and text come from the last run only; just time and peak are medians. The cut
            // at 160 characters keeps a dense page's text from flooding the table.
            counts = fields.mid(2).join(QLatin1Char('\t')).left(160);
        }
        out << page.name << " (" << QFileInfo(path).size() / 1024 << " KB)\t"
            << QString::number(bench::median(seconds), 'f', 2) << "\t"
            << QString::number(bench::median(peaksMb), 'f', 0) << "\t" << counts << "\n";
        out.flush();
    }
    // The load is printed because a busy machine can distort the times.
    out << "medians of " << runs << " runs, one process a run, load " << bench::loadAverage()
        << "\n";
    return 0;
}

} // namespace

// Picks the mode by the first argument. "memory-once" and "hard-once" are absent from the usage
// text because they are the children that measureMemory and measureHardPages start.
int main(int argc, char** argv)
{
    // Before anything grows this process: the reader it starts inherits its resident set.
    if (argc == 4 && std::strcmp(argv[1], "peak-of") == 0) {
        return bench::runPeakOf(argv[2], argv[3]);
    }
    // Must come before the application object, which chooses its platform when constructed. A
    // platform set by the user is kept, and child processes inherit the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Needed even without a window: painting text with QFont requires it.
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // More than three arguments means that at least one page follows the sides, as readAtSizes
    // requires.
    if (arguments.size() > 3 && arguments.at(1) == QLatin1String("sizes")) {
        return readAtSizes(arguments.at(2).split(QLatin1Char(',')), arguments.mid(3));
    }
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("memory-once")) {
        return readOnce(arguments.at(2));
    }
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("hard-once")) {
        return readHardOnce(arguments.at(2));
    }
    if (arguments.size() > 2 && arguments.at(1) == QLatin1String("hard")) {
        // A run count of 0, or one that is not a number, becomes 1. Page names are taken from
        // after the count, so it must be given when pages are named.
        const int runs = arguments.size() > 3 ? std::max(1, arguments.at(3).toInt()) : 3;
        return measureHardPages(arguments.at(2), runs, arguments.mid(4));
    }
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("corpus")) {
        return bench::runCorpusBench(arguments.mid(2));
    }
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("memory")) {
        return measureMemory(arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 5);
    }
    QTextStream(stderr)
        << "usage: bench_name_pages sizes SIDE[,SIDE...] PAGE... | memory [runs] | "
           "hard DIR [runs] [PAGE...] | corpus DIR [--against PROGRAM]... [--kinds K1,K2] "
           "[--jobs N] [--list]\n";
    return 2;
}
