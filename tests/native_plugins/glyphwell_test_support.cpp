#include "glyphwell_test_support.h"

#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"
#include "outside_plugins/glyphwell/glyphwell_plugin.h"
#include "outside_plugins/glyphwell/grey_jpeg_decode.h"
#include "outside_plugins/glyphwell/text_recognizer.h"
#include "platform/async/wait_for.h"
#include "testing/pictures/camera_pages.h"
#include "testing/pictures/oversized_jpeg.h"
#include "testing/pictures/print_pages.h"

#include <QBuffer>
#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>
#include <QRectF>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <unistd.h>

namespace orvanta::glyphwell_test {

namespace {

// The first marker `marker` (0xFF then that byte) of a JPEG file, after its start marker.
qsizetype markerAt(const QByteArray& jpeg, char marker)
{
    return jpeg.indexOf(QByteArray("\xFF", 1) + marker, 2);
}

} // namespace

QString savePicture(const QTemporaryDir& dir, const QString& relativePath, const QImage& image,
                    const char* format)
{
    const QString path = dir.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, format)) {
        qWarning() << "could not write" << path;
    }
    return path;
}

QString ReaderTestProgram::save(const QString& relativePath, const QImage& image,
                                const char* format) const
{
    return savePicture(m_dir, relativePath, image, format);
}

bool ReaderTestProgram::folderIsReady() const
{
    return m_dir.isValid() && QFontDatabase::families().contains(QStringLiteral("DejaVu Sans"));
}

void ReaderTestProgram::writeNamePage()
{
    m_namePath = save(QStringLiteral("name.png"), renderLines({kName}, 64, QSize(900, 200)), "PNG");
}

bool ReaderTestProgram::readerIsRegistered(PluginRegistry& registry)
{
    GlyphwellPlugin::registerWithRegistrar(
        registry.registrarForPlugin(QStringLiteral("GlyphwellPlugin")).get());
    return BinaryMessenger::instance().hasHandler(kChannel);
}

QVariant call(const QString& method, const QVariant& arguments)
{
    return orvanta::waitFor(MethodChannel(kChannel).invokeMethod(method, arguments));
}

QVariantMap textArguments(const QString& path)
{
    return QVariantMap{{QStringLiteral("imagePath"), path}};
}

QVariantMap batchArguments(const QStringList& paths)
{
    return QVariantMap{{QStringLiteral("imagePaths"), paths}};
}

// Black DejaVu Sans lines on white, one line every 1.5 times the pixel size.
QImage renderLines(const QStringList& lines, int pixelSize, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const int baseline = pixelSize * 2 + static_cast<int>(index) * pixelSize * 3 / 2;
        painter.drawText(pixelSize, baseline, lines.at(index));
    }
    return image;
}

QByteArray jpegBytes(const QImage& image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A second start-of-image marker a little way into the first scan: the decoder warns that the
// scan's data ends early, then fails on the marker, before a progressive picture has given any
// row.
QByteArray withSecondStartOfImage(QByteArray jpeg)
{
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    const int headerBytes = (quint8(jpeg.at(scan + 2)) << 8) | quint8(jpeg.at(scan + 3));
    jpeg.insert(scan + 2 + headerBytes + 100, "\xFF\xD8", 2);
    return jpeg;
}

// Camera and phone firmware quirks that leave every row decodable, each making libjpeg warn.
QByteArray withStrayByteBeforeMarker(QByteArray jpeg)
{
    return jpeg.insert(markerAt(jpeg, '\xDB'), '\0');
}

QByteArray withoutEndMarker(QByteArray jpeg)
{
    jpeg.chop(jpeg.endsWith("\xFF\xD9") ? 2 : 0);
    return jpeg;
}

// A baseline scan that claims to end at the first coefficient ("Invalid SOS parameters").
QByteArray withWarnedScanParameters(QByteArray jpeg)
{
    const qsizetype scan = markerAt(jpeg, '\xDA');
    const int headerBytes = (quint8(jpeg.at(scan + 2)) << 8) | quint8(jpeg.at(scan + 3));
    jpeg[scan + 2 + headerBytes - 2] = '\0';
    return jpeg;
}

QByteArray withJfifVersion(QByteArray jpeg, char major, char minor)
{
    const qsizetype jfif = jpeg.indexOf(QByteArray("JFIF\0", 5));
    jpeg[jfif + 5] = major;
    jpeg[jfif + 6] = minor;
    return jpeg;
}

// A progressive file cut where its last scan begins: every row has been given its first scans.
QByteArray cutBeforeLastScan(const QByteArray& jpeg)
{
    return jpeg.left(jpeg.lastIndexOf("\xFF\xDA"));
}

// A file cut halfway through the data of its last scan.
QByteArray cutInsideLastScan(const QByteArray& jpeg)
{
    const qsizetype lastScan = jpeg.lastIndexOf("\xFF\xDA");
    return jpeg.left(lastScan + (jpeg.size() - lastScan) / 2);
}

QByteArray coded(const QImage& page, orvanta::testing::JpegCoding coding)
{
    return orvanta::testing::encodeJpeg(page, coding);
}

orvanta::testing::JpegCoding arithmetic(bool progressive)
{
    orvanta::testing::JpegCoding coding;
    coding.arithmetic = true;
    coding.progressive = progressive;
    return coding;
}

// A name line at the top of a page whose lower two thirds are blank paper.
QImage blankBottomPage()
{
    return renderLines({kName}, 64, QSize(896, 600));
}

// A strip one block row tall, dark and light in turns along its width.
QImage oneBlockRowStrip()
{
    QImage strip(896, 8, QImage::Format_RGB32);
    for (int x = 0; x < strip.width(); ++x) {
        const int tone = (x * 37 + (x / 5) * 91) % 256;
        for (int y = 0; y < strip.height(); ++y) {
            strip.setPixel(x, y, qRgb(tone, (tone + y * 29) % 256, 255 - tone));
        }
    }
    return strip;
}

// The mean difference of two grey pictures of one size, per pixel.
double meanDifference(const QImage& a, const QImage& b)
{
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* rowA = a.constScanLine(y);
        const uchar* rowB = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            sum += std::abs(int(rowA[x]) - int(rowB[x]));
        }
    }
    return double(sum) / (double(a.width()) * a.height());
}

// The growth of this process's peak resident set while `work` runs, in MB.
qint64 peakGrowthMbOf(const std::function<void()>& work)
{
    const auto residentKb = [](const char* field) {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) {
            return qint64(-1);
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(field)) {
                return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
            }
        }
        return qint64(-1);
    };
    // Writing 5 sets the peak back to what is resident now.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) {
        return -1;
    }
    clear.close();
    const qint64 before = residentKb("VmRSS:");
    work();
    return (residentKb("VmHWM:") - before) / 1024;
}

// What the process writes on its standard error while `work` runs.
QByteArray standardErrorOf(const std::function<void()>& work)
{
    QTemporaryFile captured;
    if (!captured.open()) {
        return "could not capture the standard error";
    }
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(captured.handle(), STDERR_FILENO);
    work();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    captured.seek(0);
    return captured.readAll();
}

// The picture a camera stores for `upright` with the orientation tag `orientation` (1 to 8),
// which turns it back upright.
QImage storedFor(const QImage& upright, int orientation)
{
    const auto turned = [&upright](int degrees) {
        return upright.transformed(QTransform().rotate(degrees));
    };
    switch (orientation) {
    case 2:
        return upright.mirrored(true, false);
    case 3:
        return turned(180);
    case 4:
        return upright.mirrored(false, true);
    case 5:
        return turned(270).mirrored(false, true);
    case 6:
        return turned(270);
    case 7:
        return turned(270).mirrored(true, false);
    case 8:
        return turned(90);
    default:
        return upright;
    }
}

qsizetype processThreadCount()
{
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

QCoro::Task<QVariant> callAndNoteThread(QVariantMap arguments, QThread** resumedOn)
{
    const QVariant answer =
        co_await MethodChannel(kChannel).invokeMethod(QStringLiteral("ocrText"), arguments);
    *resumedOn = QThread::currentThread();
    co_return answer;
}

// A progressive CMYK file of about a kilobyte whose header declares widthPx x heightPx.
QByteArray tinyProgressiveCmykDeclaring(int widthPx, int heightPx)
{
    using namespace orvanta::testing;
    JpegCoding cmykProgressive;
    cmykProgressive.colours = JpegCoding::Colours::Cmyk;
    cmykProgressive.progressive = true;
    return withDeclaredSize(
        encodeJpeg(renderNamePage(QStringLiteral("A"), 8, QSize(32, 32)), cmykProgressive), widthPx,
        heightPx);
}

// Short words (one or two each) on a grid of `columns` x `rows` cells, their capitals
// `capHeightPx` high, each on a clearing just its size amid running text whose capitals are
// `fineCapHeightPx` high: a form's fields amid its small print.
QImage renderWordsAmidFinePrint(int columns, int rows, qreal capHeightPx, qreal fineCapHeightPx,
                                QSize size)
{
    using namespace orvanta::testing;
    QImage page = renderDensePage(fineCapHeightPx, size);
    QPainter painter(&page);
    painter.setFont(printFont(PrintFace::Sans, capHeightPx));
    const QFontMetricsF metrics(painter.font());
    const qreal cellWidth = qreal(size.width()) / columns;
    const qreal cellHeight = qreal(size.height()) / rows;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int cell = row * columns + column;
            const QString word = runningLine(cell + 500, 1 + cell % 2);
            const QRectF cellBox(column * cellWidth, row * cellHeight, cellWidth, cellHeight);
            const QRectF wordBox = metrics.boundingRect(cellBox, Qt::AlignCenter, word);
            painter.fillRect(wordBox.adjusted(-capHeightPx * 0.3, -capHeightPx * 0.2,
                                              capHeightPx * 0.3, capHeightPx * 0.2),
                             QColor(238, 236, 230));
            painter.setPen(QColor(30, 30, 34));
            painter.drawText(cellBox, Qt::AlignCenter, word);
        }
    }
    painter.end();
    return page;
}

void addCameraPageRows(std::initializer_list<const char*> fileNames)
{
    QTest::addColumn<QString>("fileName");
    for (const char* name : fileNames) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

namespace {

// `page`, photographed into `dir` and read: its name is read exactly.
void readsExactly(const QTemporaryDir& dir, const orvanta::testing::CameraPage& page)
{
    const QString path = dir.filePath(page.fileName);
    QVERIFY(writeBytes(path, orvanta::testing::photographCameraPage(page)));
    TextRecognizer recognizer;
    const RecognizedText recognized = recognizer.recognizeFile(path);
    QCOMPARE(recognized.status, RecognizedText::Status::Read);
    // Read exactly: one line holds every word of the name, accents and case as printed.
    static const QRegularExpression notLetters(QStringLiteral("[^\\p{L}]+"));
    const QStringList nameWords = page.expectedName.split(QLatin1Char(' '));
    const QStringList lines = recognized.text.split(QLatin1Char('\n'));
    const bool exact = std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
        const QStringList words = line.split(notLetters, Qt::SkipEmptyParts);
        return std::all_of(nameWords.cbegin(), nameWords.cend(),
                           [&words](const QString& word) { return words.contains(word); });
    });
    QVERIFY2(exact,
             qPrintable(page.expectedName + QStringLiteral(" in: ") + recognized.text.left(300)));
}

std::optional<orvanta::testing::CameraPage> cameraPageNamed(const QString& fileName)
{
    const QList<orvanta::testing::CameraPage> corpus = orvanta::testing::cameraPageCorpus();
    const auto page =
        std::find_if(corpus.cbegin(), corpus.cend(), [&](const orvanta::testing::CameraPage& in) {
            return in.fileName == fileName;
        });
    if (page == corpus.cend()) {
        return std::nullopt;
    }
    return *page;
}

} // namespace

void readsTheCameraPageExactly(const QTemporaryDir& dir)
{
    QFETCH(QString, fileName);
    const std::optional<orvanta::testing::CameraPage> page = cameraPageNamed(fileName);
    QVERIFY(page);
    readsExactly(dir, *page);
}

void addCameraPageRowsInSeeds(std::initializer_list<QPair<const char*, quint32>> pages)
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<quint32>("seed");
    for (const auto& [name, seed] : pages) {
        QTest::addRow("%s, seed %u", name, seed) << QString::fromLatin1(name) << seed;
    }
}

void readsTheCameraPageInItsSeedExactly(const QTemporaryDir& dir)
{
    QFETCH(QString, fileName);
    QFETCH(quint32, seed);
    std::optional<orvanta::testing::CameraPage> page = cameraPageNamed(fileName);
    QVERIFY(page);
    page->seed = seed;
    page->fileName = QStringLiteral("seed-%1-%2").arg(seed).arg(fileName);
    readsExactly(dir, *page);
}

void addGrainyPageRows(const QList<QPair<quint32, qreal>>& pages)
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<qreal>("grainSigma");
    for (const auto& [seed, sigma] : pages) {
        QTest::addRow("seed %u, grain of sigma %.0f", seed, sigma) << seed << sigma;
    }
}

void readsTheGrainyPageFromItsRowsOnly(const QTemporaryDir& dir)
{
    using namespace orvanta::testing;
    QFETCH(quint32, seed);
    QFETCH(qreal, grainSigma);
    CameraPage page;
    page.kind = QStringLiteral("grain");
    page.name = QStringLiteral("MARTIN Claire");
    page.expectedName = page.name;
    page.seed = seed;
    page.grainSigma = grainSigma;
    page.brightness = 0.5;
    page.fileName = QStringLiteral("grainy.jpg");
    const QString path = dir.filePath(page.fileName);
    QVERIFY(writeBytes(path, photographCameraPage(page)));
    TextRecognizer recognizer;
    ReadingWork work;
    const RecognizedText recognized = recognizer.recognizeFile(path, &work);
    QCOMPARE(recognized.status, RecognizedText::Status::Read);
    const QString seen = QStringLiteral("%1 rows recognised, read: %2")
                             .arg(work.recognizedRows)
                             .arg(recognized.text.left(300));
    QVERIFY2(recognized.text.split(QLatin1Char('\n')).contains(page.name), qPrintable(seen));
    QVERIFY2(work.recognizedRows <= 4, qPrintable(seen));
}

void addPageCostColumns()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("mustRead");
    // Refused for the time its decode would take, the reason said.
    QTest::addColumn<bool>("refused");
}

void readsThePageWithinABoundedWork(const QTemporaryDir& dir)
{
    QFETCH(QByteArray, page);
    QFETCH(QString, mustRead);
    QFETCH(bool, refused);
    QVERIFY(!page.isEmpty());
    const QString path = dir.filePath(page.startsWith("\x89PNG") ? QStringLiteral("costly.png")
                                                                 : QStringLiteral("costly.jpg"));
    QVERIFY(writeBytes(path, page));
    TextRecognizer recognizer;
    ReadingWork work;
    if (refused) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("more than \\d+ scans")));
    }
    const int picturesBefore = picturesGivenToTheEngineOnThisThread();
    const RecognizedText recognized = recognizer.recognizeFile(path, &work);
    const int picturesGiven = picturesGivenToTheEngineOnThisThread() - picturesBefore;
    if (refused) {
        QCOMPARE(recognized.status, RecognizedText::Status::PictureUnreadable);
        QCOMPARE(recognized.unreadReason,
                 QStringLiteral("it is coded in more than %1 scans, more than a page may "
                                "have: decoding them would take too long")
                     .arg(kMaxJpegScans));
    } else {
        QCOMPARE(recognized.status, RecognizedText::Status::Read);
    }
    const QString counts =
        QStringLiteral("%1 decodes of %2 pixels, %3 engine readings of %4 pixels, %5 rows "
                       "of %6 widths recognised")
            .arg(work.fileDecodes)
            .arg(work.decodedPixels)
            .arg(work.engineReadings)
            .arg(work.enginePixels)
            .arg(work.recognizedRows)
            .arg(work.recognizedRowWidths, 0, 'f', 0);
    // Every picture given to the engine is counted, those it only lays out included.
    QVERIFY2(work.engineReadings == picturesGiven,
             qPrintable(QStringLiteral("%1 pictures given; ").arg(picturesGiven) + counts));
    QVERIFY2(work.fileDecodes <= 2, qPrintable(counts));
    QVERIFY2(work.engineReadings <= 8, qPrintable(counts));
    QVERIFY2(work.enginePixels <= 7'000'000, qPrintable(counts));
    // The whole page at no more than 3.2 megapixels, the rows read closer at no more than 25.
    QVERIFY2(work.decodedPixels <= 28'200'000, qPrintable(counts));
    QVERIFY2(work.recognizedRows <= 32, qPrintable(counts));
    QVERIFY2(work.recognizedRowWidths <= 420, qPrintable(counts));
    if (!mustRead.isEmpty()) {
        QVERIFY2(recognized.text.split(QLatin1Char('\n')).contains(mustRead),
                 qPrintable(recognized.text.left(400)));
    }
}

} // namespace orvanta::glyphwell_test
