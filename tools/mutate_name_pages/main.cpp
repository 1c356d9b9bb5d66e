// Reads seeded mutations of small name pages through the plug-in's text reader, to find picture
// files that stop it: ten codings of a page (baseline, progressive, luma sampled below the
// chroma, arithmetic, restart markers, grey, CMYK, YCCK, spectral selection, a scan per
// component), each file damaged by one to three seeded mutations (bits flipped, the file cut
// short, bytes inserted or removed, a marker segment repeated, a byte made a marker). Each seed
// runs in a process of its own, so that one that dies (in the sanitizer build: any report) is
// counted and its file kept in DIR; the counts of every seed are printed, and "other" (neither
// read nor refused, or a process that died) must be 0:
//
//   mutate_name_pages DIR [SEEDS=1,2,3,4,5] [FILES=1000] [JOBS=4]

#include "outside_plugins/glyphwell/text_recognizer.h"
#include "testing/pictures/jpeg_coding.h"
#include "testing/pictures/print_pages.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace orvanta;
using orvanta::testing::JpegCoding;

namespace {

constexpr int kCodings = 10;

JpegCoding codingNumber(int number)
{
    JpegCoding coding;
    switch (number) {
    case 1:
        coding.progressive = true;
        break;
    case 2:
        coding.progressive = true;
        coding.sampling = QStringLiteral("1x1,2x2,2x2");
        break;
    case 3:
        coding.progressive = true;
        coding.arithmetic = true;
        break;
    case 4:
        coding.arithmetic = true;
        coding.restartInterval = 2;
        break;
    case 5:
        coding.progressive = true;
        coding.colours = JpegCoding::Colours::Grey;
        break;
    case 6:
        coding.progressive = true;
        coding.colours = JpegCoding::Colours::Cmyk;
        break;
    case 7:
        coding.colours = JpegCoding::Colours::Ycck;
        coding.restartInterval = 1;
        break;
    case 8:
        coding.progressive = true;
        coding.refinementScans = false;
        coding.sampling = QStringLiteral("2x1,2x2,2x2");
        break;
    case 9:
        coding.scanPerComponent = true;
        coding.sampling = QStringLiteral("1x1,1x1,1x1");
        break;
    default:
        break;
    }
    return coding;
}

// Where a mutation strikes: within the headers (the first 700 bytes) half the time.
qsizetype positionIn(const QByteArray& bytes, std::mt19937& random)
{
    const qsizetype span = std::uniform_int_distribution<int>(0, 1)(random) == 0
                               ? std::min<qsizetype>(bytes.size(), 700)
                               : bytes.size();
    return std::uniform_int_distribution<qsizetype>(0, std::max<qsizetype>(0, span - 1))(random);
}

// A marker segment (a marker with a length) starting at `at` or after, as [start, end); none
// when there is none.
std::pair<qsizetype, qsizetype> segmentFrom(const QByteArray& bytes, qsizetype at)
{
    for (qsizetype i = at; i + 4 < bytes.size(); ++i) {
        const auto marker = static_cast<quint8>(bytes[i + 1]);
        if (static_cast<quint8>(bytes[i]) == 0xFF && marker >= 0xC0 && marker != 0xD8 &&
            marker != 0xD9 && (marker < 0xD0 || marker > 0xD7) && marker != 0xFF) {
            const int length =
                (static_cast<quint8>(bytes[i + 2]) << 8) | static_cast<quint8>(bytes[i + 3]);
            return {i, std::min<qsizetype>(bytes.size(), i + 2 + length)};
        }
    }
    return {-1, -1};
}

QByteArray mutated(QByteArray bytes, std::mt19937& random)
{
    const int mutations = std::uniform_int_distribution<int>(1, 3)(random);
    for (int done = 0; done < mutations && !bytes.isEmpty(); ++done) {
        const qsizetype at = positionIn(bytes, random);
        switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0: // bits flipped
            bytes[at] = static_cast<char>(bytes[at] ^
                                          (1 << std::uniform_int_distribution<int>(0, 7)(random)));
            break;
        case 1: // cut short
            bytes.truncate(std::max<qsizetype>(2, at));
            break;
        case 2: { // bytes inserted
            QByteArray inserted(std::uniform_int_distribution<int>(1, 16)(random), '\0');
            for (char& byte : inserted) {
                byte = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
            }
            bytes.insert(at, inserted);
            break;
        }
        case 3: // bytes removed
            bytes.remove(at, std::uniform_int_distribution<int>(1, 16)(random));
            break;
        case 4: { // a marker segment repeated
            const auto [start, end] = segmentFrom(bytes, at);
            if (start >= 0) {
                bytes.insert(end, bytes.mid(start, end - start));
            }
            break;
        }
        default: // a byte made a marker
            if (at + 1 < bytes.size()) {
                bytes[at] = static_cast<char>(0xFF);
                bytes[at + 1] =
                    static_cast<char>(std::uniform_int_distribution<int>(0xC0, 0xFE)(random));
            }
            break;
        }
    }
    return bytes;
}

// The child: the files of one seed, read in turn. Says each file's number before it is read,
// so that the parent knows which one a death came from, then the counts.
int readSeed(const QString& folderPath, unsigned seed, int files)
{
    QTextStream out(stdout);
    std::vector<QByteArray> pages;
    const QStringList names{QStringLiteral("DUPONT Marie"), QStringLiteral("LEFÈVRE Hélène"),
                            QStringLiteral("CÔTÉ Anaïs")};
    for (int coding = 0; coding < kCodings; ++coding) {
        const QImage page =
            orvanta::testing::renderNamePage(names.at(coding % names.size()), 12 + coding % 4 * 2,
                                             QSize(176 + coding * 8, 96 + coding * 4));
        pages.push_back(orvanta::testing::encodeJpeg(page, codingNumber(coding)));
    }
    const QString path = QDir(folderPath).filePath(QStringLiteral("current-%1.jpg").arg(seed));
    TextRecognizer recognizer;
    int read = 0;
    int refused = 0;
    int other = 0;
    for (int index = 0; index < files; ++index) {
        std::mt19937 random(seed * 1000003U + static_cast<unsigned>(index));
        const QByteArray bytes = mutated(pages[static_cast<std::size_t>(index % kCodings)], random);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size()) {
            return 2;
        }
        file.close();
        out << "file " << index << "\n";
        out.flush();
        const RecognizedText recognized = recognizer.recognizeFile(path);
        if (recognized.status == RecognizedText::Status::Read) {
            ++read;
        } else if (recognized.status == RecognizedText::Status::PictureUnreadable) {
            ++refused;
        } else {
            ++other;
            out << "other " << index << " status " << int(recognized.status) << "\n";
        }
    }
    out << "counts " << files << " " << read << " " << refused << " " << other << "\n";
    QFile::remove(path);
    return 0;
}

struct SeedRun {
    unsigned seed = 0;
    std::unique_ptr<QProcess> process;
};

int readSeeds(const QString& folderPath, const QList<unsigned>& seeds, int files, int jobs)
{
    QDir().mkpath(folderPath);
    QTextStream out(stdout);
    out << "seed\tfiles\tread\trefused\tother\n";
    out.flush();
    int totalFiles = 0;
    int totalRead = 0;
    int totalRefused = 0;
    int totalOther = 0;
    QList<unsigned> waiting = seeds;
    std::vector<SeedRun> running;
    while (!waiting.isEmpty() || !running.empty()) {
        while (!waiting.isEmpty() && static_cast<int>(running.size()) < jobs) {
            SeedRun run;
            run.seed = waiting.takeFirst();
            run.process = std::make_unique<QProcess>();
            run.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            run.process->start(QCoreApplication::applicationFilePath(),
                               {QStringLiteral("one-seed"), folderPath, QString::number(run.seed),
                                QString::number(files)});
            running.push_back(std::move(run));
        }
        SeedRun run = std::move(running.front());
        running.erase(running.begin());
        run.process->waitForFinished(-1);
        const QStringList lines = QString::fromUtf8(run.process->readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString last = lines.isEmpty() ? QString() : lines.last();
        if (run.process->exitStatus() == QProcess::NormalExit && run.process->exitCode() == 0 &&
            last.startsWith(QLatin1String("counts "))) {
            const QStringList counts = last.split(QLatin1Char(' '));
            totalFiles += counts.at(1).toInt();
            totalRead += counts.at(2).toInt();
            totalRefused += counts.at(3).toInt();
            totalOther += counts.at(4).toInt();
            for (const QString& line : lines) {
                if (line.startsWith(QLatin1String("other "))) {
                    out << "seed " << run.seed << ": " << line << "\n";
                }
            }
            out << run.seed << "\t" << counts.mid(1).join(QLatin1Char('\t')) << "\n";
        } else {
            // The file being read when the reader died, kept.
            const QString stoppedAt =
                last.startsWith(QLatin1String("file ")) ? last.mid(5) : QStringLiteral("?");
            const QDir folder(folderPath);
            QFile::rename(
                folder.filePath(QStringLiteral("current-%1.jpg").arg(run.seed)),
                folder.filePath(QStringLiteral("stopped-%1-%2.jpg").arg(run.seed).arg(stoppedAt)));
            ++totalOther;
            out << run.seed << "\tstopped at file " << stoppedAt << " (exit "
                << run.process->exitCode() << ")\n";
        }
        out.flush();
    }
    out << "all\t" << totalFiles << "\t" << totalRead << "\t" << totalRefused << "\t" << totalOther
        << "\n";
    return totalOther == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 5 && arguments.at(1) == QLatin1String("one-seed")) {
        return readSeed(arguments.at(2), arguments.at(3).toUInt(), arguments.at(4).toInt());
    }
    if (arguments.size() >= 2 && arguments.size() <= 5) {
        QList<unsigned> seeds;
        for (const QString& seed :
             arguments.value(2, QStringLiteral("1,2,3,4,5")).split(QLatin1Char(','))) {
            seeds.append(seed.toUInt());
        }
        const int files = std::max(1, arguments.value(3, QStringLiteral("1000")).toInt());
        const int jobs = std::max(1, arguments.value(4, QStringLiteral("4")).toInt());
        return readSeeds(arguments.at(1), seeds, files, jobs);
    }
    QTextStream(stderr) << "usage: mutate_name_pages DIR [SEEDS=1,2,3,4,5] [FILES=1000] [JOBS=4]\n";
    return 2;
}
