#include "engine/binary_messenger.h"
#include "engine/platform_exception.h"
#include "engine/plugin_registry.h"
#include "outside_plugins/glyphwell/decode_memory_budget.h"
#include "outside_plugins/glyphwell/glyphwell_plugin.h"
#include "outside_plugins/glyphwell/grey_jpeg_decode.h"
#include "outside_plugins/glyphwell/grey_jpeg_page.h"
#include "outside_plugins/glyphwell/reading_choice.h"
#include "outside_plugins/glyphwell/row_choice.h"
#include "outside_plugins/glyphwell/text_recognizer.h"
#include "platform/async/wait_for.h"
#include "platform/image/exif_reader.h"
#include "src/core/di/service_locator.h"
#include "src/features/image_processing/ocr/data/datasources/mac_ocr_data_source_impl.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/pictures/camera_pages.h"
#include "testing/pictures/jpeg_coding.h"
#include "testing/pictures/oversized_jpeg.h"
#include "testing/pictures/print_pages.h"
#include "testing/test_paths.h"

#include <QBuffer>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>

#include <unistd.h>

#include <cstdio>

using namespace orvanta;

namespace {

const QString kChannel = QStringLiteral("orvanta/ocr");
const QString kName = QStringLiteral("DUPONT Marie");
// A generous bound for a loaded machine; a reading takes well under a second.
constexpr int kThreadWaitMs = 120'000;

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

// The first marker `marker` (0xFF then that byte) of a JPEG file, after its start marker.
qsizetype markerAt(const QByteArray& jpeg, char marker)
{
    return jpeg.indexOf(QByteArray("\xFF", 1) + marker, 2);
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
template <typename Work> qint64 peakGrowthMbOf(Work&& work)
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
template <typename Work> QByteArray standardErrorOf(Work&& work)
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

} // namespace

class TestGlyphwell : public QObject {
    Q_OBJECT

private:
    // Lives for the whole run: the messenger keeps routing to its delegate.
    PluginRegistry m_registry;
    QTemporaryDir m_dir;
    QString m_namePath;
    QString m_blankPath;

    QString save(const QString& relativePath, const QImage& image, const char* format)
    {
        const QString path = m_dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!image.save(path, format)) {
            qWarning() << "could not write" << path;
        }
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
        GlyphwellPlugin::registerWithRegistrar(
            m_registry.registrarForPlugin(QStringLiteral("GlyphwellPlugin")).get());
        QVERIFY(BinaryMessenger::instance().hasHandler(kChannel));
        m_namePath =
            save(QStringLiteral("name.png"), renderLines({kName}, 64, QSize(900, 200)), "PNG");
        QImage blank(400, 300, QImage::Format_RGB32);
        blank.fill(Qt::white);
        m_blankPath = save(QStringLiteral("blank.png"), blank, "PNG");
    }

    // Runs first, while the plug-in's workers are fresh. The engine's OpenMP teams would be
    // threads of their own beside every worker (they stay after their section ends); with the
    // teams off, a batch adds no more threads than the plug-in's pool holds.
    void aBatchOnEveryWorkerStartsNoEngineThreads()
    {
        QStringList paths;
        const QImage picture = renderLines({kName}, 64, QSize(900, 200));
        for (int index = 0; index < 2 * QThread::idealThreadCount(); ++index) {
            paths.append(save(QStringLiteral("team/%1.png").arg(index), picture, "PNG"));
        }
        const qsizetype threadsBefore = processThreadCount();
        const QVariantList answers =
            call(QStringLiteral("ocrBatch"), batchArguments(paths)).toList();
        QCOMPARE(answers.size(), paths.size());
        const qsizetype threadsAfter = processThreadCount();
        QVERIFY2(threadsAfter <= threadsBefore + GlyphwellPlugin::workerCount(),
                 qPrintable(QStringLiteral("%1 threads before the batch, %2 after")
                                .arg(threadsBefore)
                                .arg(threadsAfter)));
    }

    void readsARenderedName()
    {
        const QVariant answer = call(QStringLiteral("ocrText"), textArguments(m_namePath));
        QCOMPARE(answer.typeId(), QMetaType::QString);
        QCOMPARE(answer.toString(), kName);
    }

    void readsSeveralLinesWithFrenchLetters()
    {
        const QStringList lines{QStringLiteral("Patient : DURAND Paul (2)"),
                                QStringLiteral("12 rue des Lilas"),
                                QStringLiteral("Né le 03/04/1975 à Besançon")};
        const QString path =
            save(QStringLiteral("lines.jpg"), renderLines(lines, 40, QSize(1200, 400)), "JPEG");
        const QVariant answer = call(QStringLiteral("ocrText"), textArguments(path));
        QCOMPARE(answer.toString().split(QLatin1Char('\n')), lines);
    }

    // A camera stores the picture as its sensor saw it and says how to turn it upright.
    void readsAJpegTurnedByItsOrientationTag_data()
    {
        QTest::addColumn<int>("orientation");
        for (int orientation = 1; orientation <= 8; ++orientation) {
            QTest::addRow("orientation %d", orientation) << orientation;
        }
    }

    void readsAJpegTurnedByItsOrientationTag()
    {
        QFETCH(int, orientation);
        const QString path =
            save(QStringLiteral("turned/%1.jpg").arg(orientation),
                 storedFor(renderLines({kName}, 64, QSize(900, 200)), orientation), "JPEG");
        ExifTags tags;
        tags.orientation = orientation;
        QVERIFY(ExifReader::write(path, tags));
        const QVariant answer = call(QStringLiteral("ocrText"), textArguments(path));
        QCOMPARE(answer.toString(), kName);
    }

    void readsALargePictureAboveTheDefaultAllocationLimit()
    {
        // BMP is decoded whole before it can be scaled: 8000 x 6000 in 32 bits is 192 MB, above
        // Qt's default limit of 128 MB.
        const QString path =
            save(QStringLiteral("large.bmp"), renderLines({kName}, 240, QSize(8000, 6000)), "BMP");
        const QVariant answer = call(QStringLiteral("ocrText"), textArguments(path));
        QCOMPARE(answer.toString(), kName);
    }

    // The pool's threads end when they have been idle a while; the engines they started stay
    // for the next import.
    void aSecondLoadOnAnotherThreadStartsNoEngine()
    {
        TextRecognizer recognizer;
        for (int load = 0; load < 2; ++load) {
            RecognizedText recognized;
            const std::unique_ptr<QThread> thread(QThread::create([&recognizer, &recognized, this] {
                recognized = recognizer.recognizeFile(m_namePath);
            }));
            thread->start();
            QVERIFY(thread->wait(QDeadlineTimer(kThreadWaitMs)));
            QCOMPARE(recognized.text, kName);
        }
        QCOMPARE(recognizer.startedEngineCount(), 1);
    }

    // A page that does not decode gives no name, never what an earlier page left in memory.
    void aPageThatDoesNotDecodeGivesNoName_data()
    {
        QTest::addColumn<QByteArray>("page");
        const QImage martin = renderLines({QStringLiteral("MARTIN Claire")}, 64, QSize(900, 200));
        const QByteArray whole = jpegBytes(martin, false);
        QTest::newRow("cut short halfway") << whole.left(whole.size() / 2);
        QTest::newRow("cut short after its header") << whole.left(whole.indexOf("\xFF\xDA") + 20);
        QTest::newRow("warning then error, progressive")
            << withSecondStartOfImage(jpegBytes(martin, true));
        QTest::newRow("warning then error, baseline") << withSecondStartOfImage(whole);
        QTest::newRow("progressive, cut before its last scan")
            << cutBeforeLastScan(jpegBytes(martin, true));
        // Arithmetic decoding goes on from zeros where the data ends, without a warning.
        const QByteArray arithmeticWhole = coded(martin, arithmetic(false));
        QTest::newRow("arithmetic, cut at half")
            << arithmeticWhole.left(arithmeticWhole.size() / 2);
        QTest::newRow("arithmetic progressive, cut inside its last scan")
            << cutInsideLastScan(coded(martin, arithmetic(true)));
        orvanta::testing::JpegCoding perComponent;
        perComponent.scanPerComponent = true;
        QTest::newRow("one scan per component, cut before its last scan")
            << cutBeforeLastScan(coded(martin, perComponent));
    }

    void aPageThatDoesNotDecodeGivesNoName()
    {
        QFETCH(QByteArray, page);
        TextRecognizer recognizer;
        const QString previous =
            save(QStringLiteral("previous.jpg"),
                 renderLines({QStringLiteral("DUPONT Jean")}, 64, QSize(900, 200)), "JPEG");
        QCOMPARE(recognizer.recognizeFile(previous).text, QStringLiteral("DUPONT Jean"));
        const QString path = m_dir.filePath(QStringLiteral("broken.jpg"));
        QVERIFY(writeBytes(path, page));
        const RecognizedText recognized = recognizer.recognizeFile(path);
        QCOMPARE(recognized.text, QString());
        QCOMPARE(recognized.status, RecognizedText::Status::PictureUnreadable);
    }

    // Quirks that libjpeg warns about but that leave every row decoded do not cost the name.
    void aPageWithAHarmlessDecoderWarningGivesItsName_data()
    {
        QTest::addColumn<QByteArray>("page");
        const QImage dupont = renderLines({kName}, 64, QSize(900, 200));
        const QByteArray clean = jpegBytes(dupont, false);
        QTest::newRow("clean") << clean;
        QTest::newRow("one stray byte before a marker") << withStrayByteBeforeMarker(clean);
        QTest::newRow("no end marker") << withoutEndMarker(clean);
        QTest::newRow("no end marker, progressive") << withoutEndMarker(jpegBytes(dupont, true));
        QTest::newRow("warned scan parameters") << withWarnedScanParameters(clean);
        QTest::newRow("JFIF 2.01") << withJfifVersion(clean, 2, 1);
        QTest::newRow("CMYK") << orvanta::testing::cmykJpegBytes(dupont);
        QTest::newRow("arithmetic") << coded(dupont, arithmetic(false));
        QTest::newRow("arithmetic progressive") << coded(dupont, arithmetic(true));
        orvanta::testing::JpegCoding perComponent;
        perComponent.scanPerComponent = true;
        QTest::newRow("one scan per component, no end marker")
            << withoutEndMarker(coded(dupont, perComponent));
    }

    void aPageWithAHarmlessDecoderWarningGivesItsName()
    {
        QFETCH(QByteArray, page);
        const QString path = m_dir.filePath(QStringLiteral("quirk.jpg"));
        QVERIFY(writeBytes(path, page));
        TextRecognizer recognizer;
        const RecognizedText recognized = recognizer.recognizeFile(path);
        QCOMPARE(recognized.status, RecognizedText::Status::Read);
        QCOMPARE(recognized.text, kName);
    }

    // A name's print is as small as the page's framing makes it, whatever the camera: capitals
    // of a tenth of a 24-megapixel picture's height down to a 140th (a name printed at about
    // 9 points on an A4 sheet that fills the frame's height), in a plain, a bold or a serif
    // face, and a small picture of ordinary lines.
    void namesInOrdinaryPrintAreReadExactly_data()
    {
        using orvanta::testing::PrintFace;
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("capFraction");
        QTest::addColumn<int>("linePx");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("face");
        const QSize camera(6000, 4000);
        const QStringList names{QStringLiteral("LEFÈVRE Hélène"), QStringLiteral("GARÇON Éloïse"),
                                QStringLiteral("BÉRANGER Noël")};
        const int fractions[] = {10, 20, 50, 87, 114, 140};
        int index = 0;
        for (const int fraction : fractions) {
            QTest::addRow("capitals of 1/%d of the height", fraction)
                << QStringList{names.at(index++ % names.size())} << camera << fraction << 0 << 1
                << int(PrintFace::Sans);
        }
        // Small print is read again closer where it lies on the stored picture.
        for (const int orientation : {6, 7, 8}) {
            QTest::addRow("capitals of 1/140, orientation %d", orientation)
                << QStringList{names.at(0)} << camera << 140 << 0 << orientation
                << int(PrintFace::Sans);
        }
        // A closer reading that loses the accents the first one read does not replace it.
        QTest::newRow("bold, capitals of 1/140")
            << QStringList{QStringLiteral("CÔTÉ Anaïs")} << camera << 140 << 0 << 1
            << int(PrintFace::SansBold);
        QTest::newRow("bold, capitals of 1/87")
            << QStringList{QStringLiteral("BÉRANGER Noël")} << camera << 87 << 0 << 1
            << int(PrintFace::SansBold);
        for (const int fraction : {114, 125}) {
            QTest::addRow("serif, capitals of 1/%d", fraction)
                << QStringList{names.at(0)} << camera << fraction << 0 << 1
                << int(PrintFace::Serif);
        }
        // The largest pages the mass import takes are looked at as closely as 24-megapixel ones.
        QTest::newRow("8480 x 5664, capitals of 1/114")
            << QStringList{names.at(0)} << QSize(8480, 5664) << 114 << 0 << 1
            << int(PrintFace::Sans);
        QTest::newRow("1600 x 1200, 22 px lines")
            << QStringList{QStringLiteral("Patient : LEFÈVRE Hélène"),
                           QStringLiteral("Séance du 14 mai 2024")}
            << QSize(1600, 1200) << 0 << 22 << 1 << int(PrintFace::Sans);
    }

    void namesInOrdinaryPrintAreReadExactly()
    {
        QFETCH(QStringList, lines);
        QFETCH(QSize, size);
        QFETCH(int, capFraction);
        QFETCH(int, linePx);
        QFETCH(int, orientation);
        QFETCH(int, face);
        const QImage page =
            capFraction > 0
                ? orvanta::testing::renderNamePage(lines.join(QLatin1Char('\n')),
                                                   qreal(size.height()) / capFraction, size,
                                                   orvanta::testing::PrintFace(face))
                : renderLines(lines, linePx, size);
        const QString path = m_dir.filePath(
            QStringLiteral("print/%1.jpg").arg(QString::fromLatin1(QTest::currentDataTag())));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImageWriter writer(path, "jpeg");
        writer.setQuality(90);
        QVERIFY(writer.write(storedFor(page, orientation)));
        if (orientation != 1) {
            ExifTags tags;
            tags.orientation = orientation;
            QVERIFY(ExifReader::write(path, tags));
        }
        TextRecognizer recognizer;
        const RecognizedText recognized = recognizer.recognizeFile(path);
        QCOMPARE(recognized.status, RecognizedText::Status::Read);
        QCOMPARE(recognized.text, lines.join(QLatin1Char('\n')));
    }

    // Name pages as a practice's camera photographs them (off-white paper, vignetting, grain, a
    // slight blur and tilt, baseline or progressive): one of each kind, and pages like those
    // photographed for a mass import whose names were missed.
    void namesOnPhotographedPagesAreReadExactly_data()
    {
        QTest::addColumn<QString>("fileName");
        for (const char* name : {"card_regular_03.jpg",
                                 "alone_regular_03.jpg",
                                 "letter-top-large_serif_02.jpg",
                                 "letter-top-small_regular_01.jpg",
                                 "letter-middle_regular_01.jpg",
                                 "letter-bottom_regular_01.jpg",
                                 "letterhead_bold_02.jpg",
                                 "form_regular_03.jpg",
                                 "label_regular_01.jpg",
                                 "reported-card_bold_01.jpg",
                                 "reported-card_bold_02.jpg",
                                 "reported-letter-top-large_bold_01.jpg",
                                 "reported-alone_regular_01.jpg",
                                 "reported-form_regular_01.jpg",
                                 "reported-small-card_bold_01.jpg",
                                 "reported-small-card_bold_03.jpg",
                                 "reported-alone_regular_03.jpg",
                                 "exif_serif_10.jpg",
                                 "exif_bold_09.jpg",
                                 "perspective_serif-bold_11.jpg",
                                 "perspective_regular_12.jpg",
                                 "png_bold_05.png",
                                 "png_serif_06.png",
                                 "letterhead-logo_serif_06.jpg",
                                 "photograph-colour_serif-bold_27.jpg"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    void namesOnPhotographedPagesAreReadExactly()
    {
        using namespace orvanta::testing;
        QFETCH(QString, fileName);
        const QList<CameraPage> corpus = cameraPageCorpus();
        const auto page = std::find_if(corpus.cbegin(), corpus.cend(), [&](const CameraPage& in) {
            return in.fileName == fileName;
        });
        QVERIFY(page != corpus.cend());
        const QString path = m_dir.filePath(fileName);
        QVERIFY(writeBytes(path, photographCameraPage(*page)));
        TextRecognizer recognizer;
        const RecognizedText recognized = recognizer.recognizeFile(path);
        QCOMPARE(recognized.status, RecognizedText::Status::Read);
        // Read exactly: one line holds every word of the name, accents and case as printed.
        static const QRegularExpression notLetters(QStringLiteral("[^\\p{L}]+"));
        const QStringList nameWords = page->expectedName.split(QLatin1Char(' '));
        const QStringList lines = recognized.text.split(QLatin1Char('\n'));
        const bool exact = std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
            const QStringList words = line.split(notLetters, Qt::SkipEmptyParts);
            return std::all_of(nameWords.cbegin(), nameWords.cend(),
                               [&words](const QString& word) { return words.contains(word); });
        });
        QVERIFY2(exact, qPrintable(page->expectedName + QStringLiteral(" in: ") +
                                   recognized.text.left(300)));
    }

    // A plain name page photographed in dim light under heavy grain (of a standard deviation of
    // 16 to 24 levels) holds one or two rows of print: the engine recognises a few rows, the name
    // among them, and no rows of grain.
    void aGrainyPageGivesTheEngineOnlyItsRows_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<qreal>("grainSigma");
        const QList<QPair<quint32, qreal>> pages{{11U, 16.0}, {11U, 20.0}, {11U, 24.0}, {13U, 24.0},
                                                 {15U, 16.0}, {15U, 20.0}, {15U, 24.0}, {16U, 16.0},
                                                 {16U, 20.0}, {16U, 24.0}};
        for (const auto& [seed, sigma] : pages) {
            QTest::addRow("seed %u, grain of sigma %.0f", seed, sigma) << seed << sigma;
        }
    }

    void aGrainyPageGivesTheEngineOnlyItsRows()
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
        const QString path = m_dir.filePath(page.fileName);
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

    // Whatever a page holds, reading it costs a bounded work: at most two decodes of its file
    // (the whole page once, and the rows of every part read closer once), at most eight pictures
    // given to the engine (those it is only asked to lay out included), of at most 7 megapixels
    // in all, and at most 32 rows of text recognised, 420 heights of their print wide in all,
    // whatever its file type. Each bound is met by a row below: the widths by a page full of
    // print and letters of long rows, the rows by a grid of short words in large print, the
    // pictures by grids of short words in small print (each read again closer), the decodes by
    // a strip of a hundred megapixels and a progressive file of the most scans accepted; a file
    // of more scans is refused, its reason said, without the time its decode would take.
    void aPageCostsABoundedWorkWhateverItHolds_data()
    {
        using namespace orvanta::testing;
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("mustRead");
        // Refused for the time its decode would take, the reason said.
        QTest::addColumn<bool>("refused");
        const QSize camera(6000, 4000);
        QTest::newRow("24 MP covered in 9 pt print")
            << encodeJpeg(renderDensePage(30, camera)) << QString() << false;
        QTest::newRow("24 MP letter, its name line above 80 lines of smaller print")
            << encodeJpeg(
                   renderLetter(QStringLiteral("Patient : LEFÈVRE Hélène"), 40, 80, 26, camera))
            << QStringLiteral("Patient : LEFÈVRE Hélène") << false;
        QTest::newRow("24 MP letter of 10 long rows of 9 pt print")
            << encodeJpeg(
                   renderLetter(QStringLiteral("Patient : LEFÈVRE Hélène"), 30, 9, 30, camera))
            << QString() << false;
        QTest::newRow("24 MP of short words scattered on a grid")
            << encodeJpeg(renderScatteredWords(14, 15, 30, camera)) << QString() << false;
        QTest::newRow("24 MP of short words in large print on a grid")
            << encodeJpeg(renderScatteredWords(12, 16, 60, camera)) << QString() << false;
        QTest::newRow("24 MP of 3 x 12 short words in small print")
            << encodeJpeg(renderScatteredWords(3, 12, 30, camera)) << QString() << false;
        QTest::newRow("24 MP of 4 x 10 short words in small print")
            << encodeJpeg(renderScatteredWords(4, 10, 30, camera)) << QString() << false;
        // A picture that is not a JPEG photograph is read in one look, whole only when its rows
        // fit in the share of a page.
        QTest::newRow("24 MP PNG covered in 9 pt print")
            << pngBytes(renderDensePage(30, camera)) << QString() << false;
        QTest::newRow("24 MP PNG letter, its name line above 80 lines of smaller print")
            << pngBytes(renderLetter(QStringLiteral("Patient : MARTIN Claire"), 40, 80, 26, camera))
            << QStringLiteral("Patient : MARTIN Claire") << false;
        // Each word read again closer is read with the rows of finer print around it.
        QTest::newRow("24 MP of 3 x 12 short words amid finer print")
            << encodeJpeg(renderWordsAmidFinePrint(3, 12, 30, 18, camera)) << QString() << false;
        JpegCoding grey;
        grey.colours = JpegCoding::Colours::Grey;
        QTest::newRow("65500 x 1526 strip")
            << encodeJpeg(
                   renderNamePage(QStringLiteral("Séance du 14 mai 2024"), 12, QSize(65500, 1526)),
                   grey)
            << QString() << false;
        const QImage smallPrint =
            renderNamePage(QStringLiteral("LEFÈVRE Hélène"), 2000 / 114.0, QSize(3000, 2000));
        JpegCoding mostScans;
        mostScans.progressiveScans = kMaxJpegScans;
        QTest::newRow("progressive in the most scans a page may have, small print")
            << encodeJpeg(smallPrint, mostScans) << QStringLiteral("LEFÈVRE Hélène") << false;
        JpegCoding manyScans;
        manyScans.progressiveScans = 500;
        QTest::newRow("progressive in 500 scans, small print")
            << encodeJpeg(smallPrint, manyScans) << QString() << true;
    }

    void aPageCostsABoundedWorkWhateverItHolds()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, mustRead);
        QFETCH(bool, refused);
        QVERIFY(!page.isEmpty());
        const QString path =
            m_dir.filePath(page.startsWith("\x89PNG") ? QStringLiteral("costly.png")
                                                      : QStringLiteral("costly.jpg"));
        QVERIFY(writeBytes(path, page));
        TextRecognizer recognizer;
        ReadingWork work;
        if (refused) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("more than \\d+ scans")));
        }
        const RecognizedText recognized = recognizer.recognizeFile(path, &work);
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

    // A file of 1 KB that declares 10000 x 10000 progressive CMYK pixels would have libjpeg keep
    // 800 MB of coefficients: it is refused, said in the log, before the memory is touched.
    void aTinyFileDeclaringAHugeProgressivePictureIsRefusedWithoutTheMemory()
    {
        using namespace orvanta::testing;
        const QByteArray tiny = tinyProgressiveCmykDeclaring(10000, 10000);
        QVERIFY(tiny.size() < 4096);
        const QString path = m_dir.filePath(QStringLiteral("tiny.jpg"));
        QVERIFY(writeBytes(path, tiny));
        TextRecognizer recognizer;
        // The engine's own memory is not what is measured.
        QCOMPARE(recognizer.recognizeFile(m_namePath).text, kName);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("decoding it would take more")));
        RecognizedText recognized;
        const qint64 growthMb =
            peakGrowthMbOf([&] { recognized = recognizer.recognizeFile(path); });
        QCOMPARE(recognized.status, RecognizedText::Status::PictureUnreadable);
        QVERIFY2(growthMb >= 0 && growthMb < 100, qPrintable(QString::number(growthMb)));
    }

    // Whether a page is whole is judged by the data its decoder needed: blank rows need no bytes
    // in a progressive scan (an end-of-band run) or an arithmetic one (its coder's state), so a
    // page whose data ends there is read; one cut in its print is refused.
    void aPageIsWholeByTheDataItsDecoderNeeded_data()
    {
        using orvanta::testing::JpegCoding;
        QTest::addColumn<QByteArray>("page");
        // The complete file, when the page must read as it does.
        QTest::addColumn<QByteArray>("complete");
        JpegCoding progressive;
        progressive.progressive = true;
        JpegCoding fullChroma = progressive;
        fullChroma.fullChroma = true;
        const QList<std::pair<const char*, JpegCoding>> codings{
            {"baseline", JpegCoding{}},
            {"progressive", progressive},
            {"progressive 4:4:4", fullChroma},
            {"arithmetic", arithmetic(false)},
            {"arithmetic progressive", arithmetic(true)},
        };
        for (const auto& [name, coding] : codings) {
            const QByteArray complete = coded(blankBottomPage(), coding);
            QTest::addRow("%s, blank bottom, no end marker", name)
                << withoutEndMarker(complete) << complete;
            QTest::addRow("%s, blank bottom, cut in its print", name)
                << cutInsideLastScan(withoutEndMarker(complete)) << QByteArray();
        }
        const QByteArray strip = coded(oneBlockRowStrip(), arithmetic(false));
        QTest::newRow("arithmetic, one block row tall, cut at half")
            << strip.left(strip.size() / 2) << QByteArray();
        QTest::newRow("arithmetic, one block row tall, no end marker")
            << withoutEndMarker(strip) << strip;
    }

    void aPageIsWholeByTheDataItsDecoderNeeded()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, complete);
        const QImage decoded = GreyJpegPage(page).whole(1);
        if (complete.isEmpty()) {
            QVERIFY(decoded.isNull());
            return;
        }
        QVERIFY(!decoded.isNull());
        QCOMPARE(decoded, GreyJpegPage(complete).whole(1));
    }

    // A file of several scans has them read once for every picture a reading asks of it, each
    // the one a decode of the file gives; a file of one scan is decoded for each.
    void aPageOfSeveralScansIsReadOnceForAllItsPictures_data()
    {
        using orvanta::testing::JpegCoding;
        QTest::addColumn<int>("coding");
        QTest::addColumn<int>("dataDecodes");
        QTest::newRow("baseline") << 0 << 4;
        QTest::newRow("progressive") << 1 << 1;
        QTest::newRow("progressive CMYK") << 2 << 1;
        QTest::newRow("progressive in the most scans a page may have") << 3 << 1;
        QTest::newRow("one scan per component") << 4 << 1;
        QTest::newRow("arithmetic progressive, grey") << 5 << 1;
    }

    void aPageOfSeveralScansIsReadOnceForAllItsPictures()
    {
        using orvanta::testing::JpegCoding;
        QFETCH(int, coding);
        QFETCH(int, dataDecodes);
        JpegCoding chosen;
        chosen.progressive = coding == 1 || coding == 2;
        chosen.colours = coding == 2 ? JpegCoding::Colours::Cmyk : JpegCoding::Colours::YCbCr;
        chosen.progressiveScans = coding == 3 ? kMaxJpegScans : 0;
        chosen.scanPerComponent = coding == 4;
        if (coding == 5) {
            chosen = arithmetic(true);
            chosen.colours = JpegCoding::Colours::Grey;
        }
        const QImage picture =
            renderLines({kName, QStringLiteral("MARTIN Claire")}, 48, QSize(1200, 400));
        const QByteArray bytes = coded(picture, chosen);
        GreyJpegPage page(bytes);
        const QImage whole = page.whole(1);
        QVERIFY(!whole.isNull());
        // Against Qt's own decode of the file, in grey.
        const QImage reference =
            QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_Grayscale8);
        QVERIFY2(meanDifference(whole, reference) < 3,
                 qPrintable(QString::number(meanDifference(whole, reference))));
        const QImage half = page.whole(2);
        QCOMPARE(half.size(), QSize(600, 200));
        const QImage band = page.region(QRect(100, 40, 500, 96), 2);
        QCOMPARE(band, half.copy(QRect(50, 20, 250, 48)));
        QCOMPARE(page.region(QRect(0, 0, 1200, 400), 1), whole);
        QCOMPARE(page.dataDecodes(), dataDecodes);
    }

    // A file of 905 bytes that declares 5000 x 4000 progressive CMYK pixels: its decode stops at
    // the first scan whose data runs short, before it touches the memory of the coefficients.
    void aTinyFileDeclaringALargeProgressivePictureCostsLittle()
    {
        using namespace orvanta::testing;
        const QByteArray tiny = tinyProgressiveCmykDeclaring(5000, 4000);
        QVERIFY(tiny.size() < 2048);
        QImage decoded;
        const qint64 growthMb = peakGrowthMbOf([&] { decoded = GreyJpegPage(tiny).whole(8); });
        QVERIFY2(growthMb >= 0 && growthMb < 50, qPrintable(QString::number(growthMb)));
        QVERIFY(decoded.isNull());
    }

    // A 48-megapixel progressive 4:4:4 page keeps 290 MB of coefficients while its scans are
    // read: it is read within the budget all decodes share, and its decode takes no more.
    void aLargeProgressivePageIsReadWithinTheDecodeBudget()
    {
        using namespace orvanta::testing;
        JpegCoding fullChroma;
        fullChroma.progressive = true;
        fullChroma.fullChroma = true;
        const QSize size(8480, 5664);
        const QString path = m_dir.filePath(QStringLiteral("large-444.jpg"));
        QVERIFY(writeBytes(
            path, encodeJpeg(renderNamePage(kName, size.height() / 20.0, size), fullChroma)));
        TextRecognizer recognizer;
        // The engine's own memory is not what is measured.
        QCOMPARE(recognizer.recognizeFile(m_namePath).text, kName);
        RecognizedText recognized;
        const qint64 growthMb =
            peakGrowthMbOf([&] { recognized = recognizer.recognizeFile(path); });
        QCOMPARE(recognized.status, RecognizedText::Status::Read);
        QCOMPARE(recognized.text, kName);
        // Its coefficients take 275 MB.
        QVERIFY2(growthMb >= 0 && growthMb < 360, qPrintable(QString::number(growthMb)));
    }

    // Two pages that do not fit the budget together are read one after the other, the second
    // waiting for the room the first gives back, instead of being refused.
    void pagesThatDoNotFitTheBudgetTogetherWaitForRoom()
    {
        using orvanta::testing::JpegCoding;
        JpegCoding fullChroma;
        fullChroma.progressive = true;
        fullChroma.fullChroma = true;
        const QByteArray first = coded(renderLines({kName}, 64, QSize(1600, 1200)), fullChroma);
        const QByteArray second = coded(
            renderLines({QStringLiteral("MARTIN Claire")}, 64, QSize(1600, 1200)), fullChroma);
        // One page's coefficients (11 MB) and its copy fit; two do not.
        DecodeMemoryBudget budget(std::int64_t(20) * 1024 * 1024);
        // Held while both readers start, so that both find the budget full.
        std::optional<DecodeMemoryBudget::Share> blocker(budget.take(budget.totalBytes()));
        QImage firstPicture;
        QImage secondPicture;
        const std::unique_ptr<QThread> firstThread(
            QThread::create([&] { firstPicture = GreyJpegPage(first, budget).whole(2); }));
        const std::unique_ptr<QThread> secondThread(
            QThread::create([&] { secondPicture = GreyJpegPage(second, budget).whole(2); }));
        firstThread->start();
        secondThread->start();
        QTRY_COMPARE_WITH_TIMEOUT(budget.waitCount(), 2, kThreadWaitMs);
        blocker.reset();
        QVERIFY(firstThread->wait(QDeadlineTimer(kThreadWaitMs)));
        QVERIFY(secondThread->wait(QDeadlineTimer(kThreadWaitMs)));
        QCOMPARE(firstPicture, GreyJpegPage(first).whole(2));
        QCOMPARE(secondPicture, GreyJpegPage(second).whole(2));
        QVERIFY(!firstPicture.isNull());
        QCOMPARE(budget.heldBytes(), 0);
    }

    // Decodes waiting for room are served in the order they came: a later one that would fit
    // waits behind an earlier large one, which would otherwise wait while later ones pass it.
    void aDecodeWaitingForRoomIsServedBeforeLaterOnes()
    {
        constexpr std::int64_t kMb = 1024 * 1024;
        DecodeMemoryBudget budget(100 * kMb);
        std::optional<DecodeMemoryBudget::Share> firstHalf(budget.take(50 * kMb));
        std::optional<DecodeMemoryBudget::Share> secondHalf(budget.take(50 * kMb));
        std::atomic<bool> largeServed{false};
        std::atomic<bool> smallServed{false};
        const std::unique_ptr<QThread> large(QThread::create([&] {
            const DecodeMemoryBudget::Share share = budget.take(75 * kMb);
            largeServed = share.isHeld();
        }));
        large->start();
        QTRY_COMPARE_WITH_TIMEOUT(budget.waitCount(), 1, kThreadWaitMs);
        // Room for a small decode, not for the large one.
        secondHalf.reset();
        const std::unique_ptr<QThread> small(QThread::create([&] {
            const DecodeMemoryBudget::Share share = budget.take(10 * kMb);
            smallServed = share.isHeld();
        }));
        small->start();
        // Whatever the checks find, the takes are served and their threads end.
        const auto release = qScopeGuard([&] {
            firstHalf.reset();
            large->wait();
            small->wait();
        });
        QTRY_VERIFY_WITH_TIMEOUT(budget.waitCount() == 2 || smallServed, kThreadWaitMs);
        QVERIFY(!smallServed);
        QVERIFY(!largeServed);
        firstHalf.reset();
        QVERIFY(large->wait(QDeadlineTimer(kThreadWaitMs)));
        QVERIFY(small->wait(QDeadlineTimer(kThreadWaitMs)));
        QVERIFY(largeServed);
        QVERIFY(smallServed);
        QCOMPARE(budget.heldBytes(), 0);
    }

    // The copy of one scan a page of several keeps is counted in the budget for as long as the
    // page lives, with the room its decodes take, which then take nothing more.
    void aPageHoldsItsCopyOfOneScanInTheBudget()
    {
        using orvanta::testing::JpegCoding;
        JpegCoding progressive;
        progressive.progressive = true;
        const QByteArray bytes = coded(renderLines({kName}, 64, QSize(1600, 1200)), progressive);
        DecodeMemoryBudget budget(kJpegDecodeBudgetBytes);
        {
            GreyJpegPage page(bytes, budget);
            QVERIFY(!page.whole(2).isNull());
            const std::int64_t held = budget.heldBytes();
            QVERIFY2(held > 0, qPrintable(QString::number(held)));
            QVERIFY(!page.region(QRect(0, 0, 800, 200), 1).isNull());
            QCOMPARE(budget.heldBytes(), held);
            QCOMPARE(budget.waitCount(), 0);
        }
        QCOMPARE(budget.heldBytes(), 0);
    }

    // A real page too large for the decode budget is not read, and the application's log says
    // which and why, whichever way it was asked for.
    void aPageTooLargeToDecodeIsWrittenToTheLogWithItsName_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::newRow("ocrBatch") << true;
        QTest::newRow("ocrText") << false;
    }

    void aPageTooLargeToDecodeIsWrittenToTheLogWithItsName()
    {
        QFETCH(bool, batch);
        using namespace orvanta::testing;
        const QString path = m_dir.filePath(QStringLiteral("Séance 12/trop grande.jpg"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(writeBytes(path, tinyProgressiveCmykDeclaring(10000, 10000)));
        const auto log = std::make_shared<RecordingLogRepository>();
        sl().registerSingleton<ILogRepository>(log);
        const auto unregister = qScopeGuard([] { sl().unregister<ILogRepository>(); });
        MacOcrDataSourceImpl source;
        if (batch) {
            const QList<OcrResultModel> results =
                orvanta::waitFor(source.getRawOcrTextForImages({path, m_namePath}));
            QCOMPARE(results.size(), 2);
            QVERIFY(!results.at(0).text.has_value());
            QCOMPARE(results.at(1).text, std::optional<QString>(kName));
        } else {
            QCOMPARE(orvanta::waitFor(source.getRawOcrText(path)), std::optional<QString>());
        }
        // 800 MB of coefficients, more than the 512 MB of the budget.
        const QStringList messages = log->messages();
        QCOMPARE(messages.size(), 1);
        const QRegularExpression expected(
            QStringLiteral("^Text recognition did not read ") + QRegularExpression::escape(path) +
            QStringLiteral(": decoding it would take more memory than all decodes share: "
                           "7\\d\\d MB of 512 MB$"));
        QVERIFY2(expected.match(messages.first()).hasMatch(), qPrintable(messages.first()));
    }

    // Sparse: the gibibyte of zeros takes no room on the disk.
    void aPageFollowedByAGibibyteOfZerosIsRefusedUnread()
    {
        const QString path =
            save(QStringLiteral("padded.jpg"), renderLines({kName}, 64, QSize(900, 200)), "JPEG");
        const qint64 pageBytes = QFileInfo(path).size();
        QVERIFY(::truncate(QFile::encodeName(path).constData(),
                           pageBytes + qint64(1024) * 1024 * 1024) == 0);
        TextRecognizer recognizer;
        qint64 readBytes = 0;
        recognizer.setPageReaderForTesting([&readBytes](const QString& page, qint64 maxBytes) {
            RegularFileRead read = readRegularFile(page, maxBytes);
            readBytes += read.bytes.size();
            return read;
        });
        const RecognizedText recognized = recognizer.recognizeFile(path);
        QCOMPARE(recognized.status, RecognizedText::Status::PictureUnreadable);
        QCOMPARE(recognized.text, QString());
        QCOMPARE(readBytes, 0);
    }

    // The file is replaced by a picture declaring 23000 x 23000 while the page is read: what is
    // checked is what is decoded, so the page is either refused whole or read as it was.
    void aPageReplacedWhileItIsReadIsCheckedAsDecoded_data()
    {
        QTest::addColumn<bool>("replacedBeforeReading");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("replaced just before its bytes are read")
            << true << int(RecognizedText::Status::PictureUnreadable) << QString();
        QTest::newRow("replaced just after")
            << false << int(RecognizedText::Status::Read) << QStringLiteral("MARTIN Claire");
    }

    void aPageReplacedWhileItIsReadIsCheckedAsDecoded()
    {
        QFETCH(bool, replacedBeforeReading);
        QFETCH(int, status);
        QFETCH(QString, text);
        const QString path =
            save(QStringLiteral("swapped.jpg"),
                 renderLines({QStringLiteral("MARTIN Claire")}, 64, QSize(900, 200)), "JPEG");
        const QString bomb = m_dir.filePath(QStringLiteral("bomb.jpg"));
        QVERIFY(orvanta::testing::writeJpegDeclaringSize(bomb, 23000, 23000));
        TextRecognizer recognizer;
        int reads = 0;
        recognizer.setPageReaderForTesting([&](const QString& page, qint64 maxBytes) {
            ++reads;
            if (replacedBeforeReading) {
                QFile::remove(page);
                QFile::rename(bomb, page);
            }
            RegularFileRead read = readRegularFile(page, maxBytes);
            if (!replacedBeforeReading) {
                QFile::remove(page);
                QFile::rename(bomb, page);
            }
            return read;
        });
        const RecognizedText recognized = recognizer.recognizeFile(path);
        QCOMPARE(int(recognized.status), status);
        QCOMPARE(recognized.text, text);
        QCOMPARE(reads, 1);
    }

    // The language data is missing at the first reading and back for the second.
    void anEngineThatFailedToStartIsStartedAgainByTheNextReading()
    {
        TextRecognizer recognizer;
        recognizer.setDataPath(m_dir.filePath(QStringLiteral("no-tessdata")));
        QCOMPARE(recognizer.recognizeFile(m_namePath).status,
                 RecognizedText::Status::EngineUnavailable);
        recognizer.setDataPath(QString::fromLatin1(TextRecognizer::kDataPath));
        const RecognizedText recognized = recognizer.recognizeFile(m_namePath);
        QCOMPARE(recognized.status, RecognizedText::Status::Read);
        QCOMPARE(recognized.text, kName);
    }

    // The recognition library is missing at the first reading and there for the second: a
    // library that could not be loaded is tried again by the next reading.
    void aRecognitionLibraryThatFailedToLoadIsLoadedByTheNextReading_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("ocrText") << QStringLiteral("ocrText") << QVariant(textArguments(m_namePath))
                                 << QVariant(kName);
        QTest::newRow("ocrBatch") << QStringLiteral("ocrBatch")
                                  << QVariant(batchArguments({m_namePath}))
                                  << QVariant(QVariantList{
                                         QVariantMap{{QStringLiteral("path"), m_namePath},
                                                     {QStringLiteral("text"), kName}}});
    }

    void aRecognitionLibraryThatFailedToLoadIsLoadedByTheNextReading()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QVariant, expected);
        const QString library =
            m_dir.filePath(method + QStringLiteral("/libglyphwell_recognition.so"));
        MethodChannel channel(QStringLiteral("test/ocr_") + method);
        auto plugin = std::make_shared<GlyphwellPlugin>(library);
        channel.setMethodCallHandler([plugin](const MethodCall& call, const MethodResult& result) {
            plugin->handleMethodCall(call, result);
        });
        try {
            orvanta::waitFor(channel.invokeMethod(method, arguments));
            QFAIL("expected a channel error");
        } catch (const PlatformException& error) {
            QCOMPARE(error.code(), QStringLiteral("OCR_UNAVAILABLE"));
        }
        QVERIFY(QDir().mkpath(QFileInfo(library).absolutePath()));
        QVERIFY(QFile::link(
            orvanta::testing::binDir() + QStringLiteral("/libglyphwell_recognition.so"), library));
        const QVariant answer = orvanta::waitFor(channel.invokeMethod(method, arguments));
        channel.setMethodCallHandler({});
        QCOMPARE(answer, expected);
    }

    // The image library under the engine complains on a form's boxes and rules and on the ruled
    // table of a letterhead ("Error in boxClipToRectangle", "Error in pixScanForForeground");
    // none of it reaches the console.
    void aReadingWritesNothingOnTheConsole_data()
    {
        QTest::addColumn<QString>("fileName");
        for (const char* name : {"form_regular_01.jpg", "letterhead_regular_02.jpg"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    void aReadingWritesNothingOnTheConsole()
    {
        using namespace orvanta::testing;
        QFETCH(QString, fileName);
        const QList<CameraPage> corpus = cameraPageCorpus();
        const auto page = std::find_if(corpus.cbegin(), corpus.cend(), [&](const CameraPage& in) {
            return in.fileName == fileName;
        });
        QVERIFY(page != corpus.cend());
        const QString path = m_dir.filePath(fileName);
        QVERIFY(writeBytes(path, photographCameraPage(*page)));
        TextRecognizer recognizer;
        RecognizedText recognized;
        const QByteArray written =
            standardErrorOf([&] { recognized = recognizer.recognizeFile(path); });
        QCOMPARE(recognized.status, RecognizedText::Status::Read);
        QVERIFY2(written.isEmpty(), written.constData());
    }

    // Of two readings of one line, the one that keeps what the other lost stays: a name line
    // where the other found none or nothing at all, more accents on the same letters, else
    // what the engine is surer of.
    void aSecondReadingReplacesALineOnlyWhenItReadsBetter_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<qreal>("keptConfidence");
        QTest::addColumn<QStringList>("other");
        QTest::addColumn<qreal>("otherConfidence");
        QTest::addColumn<bool>("replaced");
        const QString name = QStringLiteral("LEFÈVRE Hélène");
        QTest::newRow("nothing found there") << name << 60.0 << QStringList{} << 95.0 << false;
        QTest::newRow("nothing found where a row was left unread")
            << QString() << 0.0 << QStringList{} << 0.0 << false;
        QTest::newRow("no name line where one was read")
            << name << 60.0 << QStringList{QStringLiteral("—.")} << 95.0 << false;
        QTest::newRow("a name line where none was read")
            << QStringLiteral("-- 2024 .") << 70.0 << QStringList{name} << 60.0 << true;
        QTest::newRow("the same letters, fewer accents, surer")
            << name << 80.0 << QStringList{QStringLiteral("LEFEVRE Hélène")} << 96.0 << false;
        QTest::newRow("the same letters, more accents, less sure")
            << QStringLiteral("LEFEVRE Helene") << 96.0 << QStringList{name} << 70.0 << true;
        QTest::newRow("other letters, surer")
            << QStringLiteral("LEFEVRF Hélène") << 70.0 << QStringList{name} << 90.0 << true;
        QTest::newRow("other letters, less sure")
            << name << 90.0 << QStringList{QStringLiteral("LEFEVRF Hélène")} << 70.0 << false;
    }

    void aSecondReadingReplacesALineOnlyWhenItReadsBetter()
    {
        QFETCH(QString, kept);
        QFETCH(qreal, keptConfidence);
        QFETCH(QStringList, other);
        QFETCH(qreal, otherConfidence);
        QFETCH(bool, replaced);
        const auto line = [](const QString& text, qreal confidence) {
            PageLine read;
            read.text = text;
            read.box = QRectF(100, 100, 400, 40);
            read.capHeightPx = 30;
            read.readCapHeightPx = 15;
            read.confidence = confidence;
            return read;
        };
        std::vector<PageLine> others;
        for (const QString& text : other) {
            others.push_back(line(text, otherConfidence));
        }
        QCOMPARE(replaces(line(kept, keptConfidence), others), replaced);
    }

    // A look at a page hands at most three of the name rows it left unread to the closer
    // readings, the highest on the page: a page of small print has many.
    void theRowsALookLeftUnreadAreTheThreeHighest_data()
    {
        QTest::addColumn<int>("print");
        QTest::addColumn<int>("printHeightPx");
        QTest::newRow("rows too small to read") << int(UnreadPrint::TooSmallOnly) << 6;
        QTest::newRow("rows the layout passed over") << int(UnreadPrint::Any) << 12;
    }

    void theRowsALookLeftUnreadAreTheThreeHighest()
    {
        QFETCH(int, print);
        QFETCH(int, printHeightPx);
        std::vector<LaidOutRow> rows;
        for (const int topPx : {500, 100, 700, 300, 200, 600}) {
            rows.push_back({QRect(50, topPx, printHeightPx * 10, printHeightPx), printHeightPx});
        }
        QList<int> tops;
        for (const LaidOutRow& row :
             nameRowsLeftUnread(rows, QSize(1000, 1000), UnreadPrint(print))) {
            tops.append(row.box.top());
        }
        QCOMPARE(tops, (QList<int>{100, 200, 300}));
    }

    void aPictureWithoutTextAnswersNull()
    {
        const QVariant answer = call(QStringLiteral("ocrText"), textArguments(m_blankPath));
        QVERIFY(answer.isNull());
    }

    void answersLaterOnTheMainThread()
    {
        QThread* resumedOn = nullptr;
        QCoro::Task<QVariant> task = callAndNoteThread(textArguments(m_namePath), &resumedOn);
        QVERIFY(!task.isReady());
        const QVariant answer = orvanta::waitFor(std::move(task));
        QCOMPARE(answer.toString(), kName);
        QCOMPARE(resumedOn, QThread::currentThread());
    }

    void unreadablePicturesAreChannelErrors_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("missing.png"));
        QFile text(m_dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("DUPONT Marie\n");
        text.close();
        QTest::newRow("text file") << text.fileName();
        QTest::newRow("empty path") << QString();
        // Refused by its header, before anything is decoded.
        const QString huge = m_dir.filePath(QStringLiteral("huge.jpg"));
        QVERIFY(orvanta::testing::writeJpegDeclaringSize(huge, 23000, 23000));
        QTest::newRow("JPEG declaring 23000 x 23000") << huge;
    }

    void unreadablePicturesAreChannelErrors()
    {
        QFETCH(QString, path);
        try {
            call(QStringLiteral("ocrText"), textArguments(path));
            QFAIL("expected a channel error");
        } catch (const PlatformException& error) {
            QCOMPARE(error.code(), QStringLiteral("IMAGE_UNREADABLE"));
        }
    }

    void batchEchoesEveryPathUnchanged()
    {
        // Accents (composed and decomposed), blanks, "//" and "./" must all come back as sent.
        const QString accented = save(QStringLiteral("Dossier été/Mme Hélène Dupont 1.png"),
                                      renderLines({kName}, 64, QSize(900, 200)), "PNG");
        const QString decomposed =
            save(QString::fromUtf8("Re\xcc\x81sultat vide.png"), QImage(m_blankPath), "PNG");
        const QString unnormalised = m_dir.path() + QStringLiteral("//./name.png");
        const QString missing = m_dir.filePath(QStringLiteral("absent photo.jpg"));
        const QStringList paths{accented, decomposed, unnormalised, missing, accented};

        const QVariant answer = call(QStringLiteral("ocrBatch"), batchArguments(paths));
        QCOMPARE(answer.typeId(), QMetaType::QVariantList);
        const QVariantList results = answer.toList();
        QCOMPARE(results.size(), paths.size());
        const QList<QVariant> expectedTexts{kName, QVariant(), kName, QVariant(), kName};
        for (qsizetype index = 0; index < results.size(); ++index) {
            const QVariantMap result = results.at(index).toMap();
            QCOMPARE(result.keys(), (QStringList{QStringLiteral("path"), QStringLiteral("text")}));
            QCOMPARE(result.value(QStringLiteral("path")).typeId(), QMetaType::QString);
            QCOMPARE(result.value(QStringLiteral("path")).toString().toUtf8(),
                     paths.at(index).toUtf8());
            const QVariant text = result.value(QStringLiteral("text"));
            if (expectedTexts.at(index).isNull()) {
                QVERIFY2(text.isNull(), qPrintable(paths.at(index)));
            } else {
                QCOMPARE(text.typeId(), QMetaType::QString);
                QCOMPARE(text.toString(), kName);
            }
        }
    }

    void emptyBatchAnswersAnEmptyList()
    {
        const QVariant answer = call(QStringLiteral("ocrBatch"), batchArguments({}));
        QCOMPARE(answer.typeId(), QMetaType::QVariantList);
        QVERIFY(answer.toList().isEmpty());
    }

    void badArgumentsAreRefused_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::newRow("ocrText without argument") << QStringLiteral("ocrText") << QVariant();
        QTest::newRow("ocrText with a bare path")
            << QStringLiteral("ocrText") << QVariant(m_namePath);
        QTest::newRow("ocrText with a numeric path")
            << QStringLiteral("ocrText") << QVariant(QVariantMap{{"imagePath", 3.0}});
        QTest::newRow("ocrText with the batch key")
            << QStringLiteral("ocrText") << QVariant(batchArguments({m_namePath}));
        QTest::newRow("ocrBatch without argument") << QStringLiteral("ocrBatch") << QVariant();
        QTest::newRow("ocrBatch with a single path")
            << QStringLiteral("ocrBatch") << QVariant(QVariantMap{{"imagePaths", m_namePath}});
        QTest::newRow("ocrBatch with a number in the list")
            << QStringLiteral("ocrBatch")
            << QVariant(QVariantMap{{"imagePaths", QVariantList{m_namePath, qint64(2)}}});
    }

    void badArgumentsAreRefused()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        try {
            call(method, arguments);
            QFAIL("expected a channel error");
        } catch (const PlatformException& error) {
            QCOMPARE(error.code(), QStringLiteral("INVALID_ARGUMENTS"));
        }
    }

    void otherMethodsAreNotImplemented()
    {
        QVERIFY_THROWS_EXCEPTION(MissingPluginException,
                                 call(QStringLiteral("OcrText"), textArguments(m_namePath)));
        QVERIFY_THROWS_EXCEPTION(MissingPluginException,
                                 call(QStringLiteral("analyzeImage"), textArguments(m_namePath)));
    }
};

QTEST_MAIN(TestGlyphwell)
#include "tst_glyphwell.moc"
