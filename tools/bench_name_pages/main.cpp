// Reads name pages with the plug-in's text recognizer and prints, for each longest side a JPEG
// page is read at, what every page gave and the processor time it took (one engine, one thread):
//
//   bench_name_pages sizes SIDE[,SIDE...] PAGE...      e.g. sizes 4096,2048,1024 IMG_0001.JPG
//
// and the peak memory (resident set) of a process that reads one 6000 x 4000 name page, alone
// and followed by a gibibyte of zeros (a sparse file), as medians over the runs:
//
//   bench_name_pages memory [runs=5]

#include "outside_plugins/glyphwell/text_recognizer.h"
#include "tools/bench_mass_import/bench_figures.h"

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

#include <time.h>
#include <unistd.h>

#include <algorithm>

using namespace orvanta;

namespace {

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

QString oneLine(const RecognizedText& recognized)
{
    if (recognized.status != RecognizedText::Status::Read) {
        return QStringLiteral("(unreadable)");
    }
    return recognized.text.isEmpty()
               ? QStringLiteral("(nothing)")
               : recognized.text.split(QLatin1Char('\n')).join(QStringLiteral(" / "));
}

int readAtSizes(const QStringList& sides, const QStringList& pages)
{
    QTextStream out(stdout);
    for (const QString& side : sides) {
        TextRecognizer recognizer;
        recognizer.setMaxJpegReadSidePx(side.toInt());
        // The engine's start is not counted.
        recognizer.recognizeFile(pages.first());
        QList<double> seconds;
        for (const QString& page : pages) {
            const double before = threadCpuSeconds();
            const RecognizedText recognized = recognizer.recognizeFile(page);
            seconds.append(threadCpuSeconds() - before);
            out << side << "\t" << QString::number(seconds.last(), 'f', 3) << " s\t"
                << QFileInfo(page).fileName() << "\t" << oneLine(recognized) << "\n";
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
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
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
    TextRecognizer recognizer;
    const RecognizedText recognized = recognizer.recognizeFile(page);
    QTextStream(stdout) << peakResidentKb() << "\t" << oneLine(recognized) << "\n";
    return 0;
}

int measureMemory(int runs)
{
    QTemporaryDir folder;
    const QString page = folder.filePath(QStringLiteral("page.jpg"));
    const QString padded = folder.filePath(QStringLiteral("padded.jpg"));
    bool saved = false;
    {
        QImage card(6000, 4000, QImage::Format_RGB32);
        card.fill(qRgb(250, 250, 250));
        QPainter painter(&card);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(4000 / 12);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(card.rect(), Qt::AlignCenter, QStringLiteral("MARTIN Claire"));
        painter.end();
        saved = card.save(page, "JPEG", 90);
    }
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
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("memory-once"), path});
            child.waitForFinished(-1);
            const QString answer = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
            peaksMb.append(answer.section(QLatin1Char('\t'), 0, 0).toDouble() / 1024.0);
            read = answer.section(QLatin1Char('\t'), 1);
        }
        out << QFileInfo(path).fileName() << " (" << QFileInfo(path).size() / 1024 << " KB): peak "
            << QString::number(bench::median(peaksMb), 'f', 1) << " MB median of " << runs
            << " runs, read " << read << ", load " << bench::loadAverage() << "\n";
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() > 3 && arguments.at(1) == QLatin1String("sizes")) {
        return readAtSizes(arguments.at(2).split(QLatin1Char(',')), arguments.mid(3));
    }
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("memory-once")) {
        return readOnce(arguments.at(2));
    }
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("memory")) {
        return measureMemory(arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 5);
    }
    QTextStream(stderr) << "usage: bench_name_pages sizes SIDE[,SIDE...] PAGE... | memory [runs]\n";
    return 2;
}
