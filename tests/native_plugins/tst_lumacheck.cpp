/*
 * Sends pictures and arguments to the image analysis channel and checks the measures, verdicts and
 * errors that come back. The helpers write pictures of known content into one temporary folder,
 * analyze() sends a path with its thresholds, and the slots compare the answer. The expected
 * counts follow from one grid: a picture with a side above 512 is first scaled to fit 512, then
 * every tenth column and row is sampled, from 0. Bad arguments must throw, while a picture that
 * cannot be read must give an answer of zeros.
 */
#include "engine/binary_messenger.h"
#include "engine/platform_exception.h"
#include "engine/plugin_registry.h"
#include "native_plugins/lumacheck/linux/lumacheck_plugin.h"
#include "platform/async/wait_for.h"
#include "testing/largest_allocation_request.h"
#include "testing/pictures/hostile_pictures.h"
#include "testing/pictures/oversized_jpeg.h"

#include <QBuffer>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;

namespace {

const QString kChannel = QStringLiteral("orvanta/image_analysis");

// The thresholds the slots start from: a grey level under 30 is dark and one over 140 is bright, a
// deviation under 22 is uniform, and a dark ratio over 0.85 or a bright ratio over 0.65 gives the
// matching verdict. The results expected in the rows rest on these numbers.
QVariantMap callerArguments(const QString& path)
{
    return QVariantMap{
        {QStringLiteral("path"), path},
        {QStringLiteral("darkThreshold"), 30.0},
        {QStringLiteral("brightThreshold"), 140.0},
        {QStringLiteral("uniformityThreshold"), 22.0},
        {QStringLiteral("darkRatioLimit"), 0.85},
        {QStringLiteral("brightRatioLimit"), 0.65},
    };
}

// Waits for the channel's answer and lets its exceptions through, which the slots on refused calls
// depend on. The arguments are a QVariant, not a map, so that a list, a text or nothing at all can
// be sent too.
QVariant analyze(const QVariant& arguments, const QString& method = QStringLiteral("analyzeImage"))
{
    return orvanta::waitFor(MethodChannel(kChannel).invokeMethod(method, arguments));
}

QImage filled(int widthPx, int heightPx, const QColor& color)
{
    QImage image(widthPx, heightPx, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Rows above splitRow in `top`, the others in `bottom`.
QImage halves(int widthPx, int heightPx, int splitRow, const QColor& top, const QColor& bottom)
{
    QImage image = filled(widthPx, heightPx, bottom);
    QPainter painter(&image);
    painter.fillRect(0, 0, widthPx, splitRow, top);
    return image;
}

// A JPEG with an EXIF orientation tag inserted right after the start-of-image marker.
QByteArray jpegWithOrientation(const QImage& image, quint16 orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    // These 26 bytes are 8 of header, whose last four give the offset 8 where the directory
    // starts, 2 for the entry count, 12 for the entry and 4 zeros for no further directory. The
    // two-byte orientation fills the front half of a four-byte field, high byte first as "MM"
    // demands.
    const char tiff[] = {'M',
                         'M',
                         0x00,
                         0x2a,
                         0x00,
                         0x00,
                         0x00,
                         0x08, // big-endian header
                         0x00,
                         0x01, // one entry
                         0x01,
                         0x12,
                         0x00,
                         0x03,
                         0x00,
                         0x00,
                         0x00,
                         0x01, // Orientation, SHORT
                         static_cast<char>(orientation >> 8),
                         static_cast<char>(orientation & 0xff),
                         0x00,
                         0x00,
                         0x00,
                         0x00,
                         0x00,
                         0x00};
    // The size is passed because the signature ends in two zero bytes; a constructor given only
    // the pointer would stop after four characters.
    QByteArray payload = QByteArray("Exif\0\0", 6) + QByteArray(tiff, sizeof(tiff));
    // The segment length counts its own two bytes but not the marker: 6 + 26 + 2 = 34, written as
    // 0x00 0x22.
    const int length = static_cast<int>(payload.size()) + 2;
    QByteArray segment;
    segment.append(char(0xff)).append(char(0xe1));
    segment.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xff));
    segment.append(payload);
    // The start-of-image marker, two bytes long, must stay first; the rest of the JPEG follows the
    // new segment unchanged.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

void verifyAnswerTypes(const QVariantMap& answer)
{
    // Three booleans, four doubles and three integers make the ten, so an added key fails as well
    // as a missing one.
    QCOMPARE(answer.size(), 10);
    for (const char* key : {"mostlyDark", "mostlyBright", "veryUniform"}) {
        QVERIFY2(answer.value(QLatin1String(key)).typeId() == QMetaType::Bool, key);
    }
    for (const char* key :
         {"meanLuminance", "standardDeviation", "darkPixelRatio", "brightPixelRatio"}) {
        QVERIFY2(answer.value(QLatin1String(key)).typeId() == QMetaType::Double, key);
    }
    for (const char* key : {"totalSamples", "darkPixelCount", "brightPixelCount"}) {
        QVERIFY2(answer.value(QLatin1String(key)).typeId() == QMetaType::LongLong, key);
    }
}

} // namespace

class TestLumacheck : public QObject {
    Q_OBJECT

private:
    // One registry for the whole run: the messenger keeps routing to its delegate.
    PluginRegistry m_registry;
    QTemporaryDir m_dir;

    // Writes a picture once per name and afterwards returns the path of the existing file. A name
    // must therefore mean the same picture throughout the run: "one.png" is asked for by two slots
    // and is a single black pixel in both.
    QString writePicture(const QString& name, const QImage& image, const char* format,
                         int quality = 100)
    {
        const QString path = m_dir.filePath(name);
        if (!QFile::exists(path)) {
            // QVERIFY returns without a value, which a function giving a QString cannot do, so the
            // lambda takes that return.
            [&] {
                QVERIFY(image.save(path, format, quality));
            }();
        }
        return path;
    }

    // Opening for writing empties an existing file, so a name used again gets the new bytes,
    // unlike in writePicture().
    QString writeBytes(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(bytes);
        }
        return path;
    }

private Q_SLOTS:
    // Qt Test runs this before the other slots and their data functions, which need the folder and
    // the handler.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        LumacheckPlugin::registerWithRegistrar(
            m_registry.registrarForPlugin(QStringLiteral("LumacheckPlugin")).get());
        QVERIFY(BinaryMessenger::instance().hasHandler(kChannel));
    }

    // The sample count of a row is its sampled columns times its sampled rows, each a side divided
    // by ten and rounded up: 11 x 11 gives 2 x 2 = 4, 25 x 5 gives 3 x 1 = 3, and a side of 512
    // gives 52, from 0 to 510.
    void measuresPictures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("totalSamples");
        QTest::addColumn<qint64>("darkPixelCount");
        QTest::addColumn<qint64>("brightPixelCount");
        QTest::addColumn<double>("meanLuminance");
        QTest::addColumn<double>("standardDeviation");
        QTest::addColumn<bool>("mostlyDark");
        QTest::addColumn<bool>("mostlyBright");
        QTest::addColumn<bool>("veryUniform");

        const QColor black(0, 0, 0);
        const QColor white(255, 255, 255);
        const QColor grey(128, 128, 128);
        QTest::newRow("black JPEG")
            << writePicture("black.jpg", filled(100, 100, black), "JPEG") << qint64(100)
            << qint64(100) << qint64(0) << 0.0 << 0.0 << true << false << true;
        QTest::newRow("white JPEG")
            << writePicture("white.jpg", filled(100, 100, white), "JPEG") << qint64(100)
            << qint64(0) << qint64(100) << 255.0 << 0.0 << false << true << true;
        QTest::newRow("mid grey PNG")
            << writePicture("grey.png", filled(100, 100, grey), "PNG") << qint64(100) << qint64(0)
            << qint64(0) << 128.0 << 0.0 << false << false << true;
        QTest::newRow("1 x 1 black")
            << writePicture("one.png", filled(1, 1, black), "PNG") << qint64(1) << qint64(1)
            << qint64(0) << 0.0 << 0.0 << true << false << true;
        QTest::newRow("10 x 10: one sample")
            << writePicture("ten.png", filled(10, 10, grey), "PNG") << qint64(1) << qint64(0)
            << qint64(0) << 128.0 << 0.0 << false << false << true;
        QTest::newRow("11 x 11: four samples")
            << writePicture("eleven.png", filled(11, 11, grey), "PNG") << qint64(4) << qint64(0)
            << qint64(0) << 128.0 << 0.0 << false << false << true;
        QTest::newRow("25 x 5: three samples")
            << writePicture("wide.png", filled(25, 5, grey), "PNG") << qint64(3) << qint64(0)
            << qint64(0) << 128.0 << 0.0 << false << false << true;
        QTest::newRow("512 x 300 is not scaled")
            << writePicture("side512.png", filled(512, 300, grey), "PNG") << qint64(52 * 30)
            << qint64(0) << qint64(0) << 128.0 << 0.0 << false << false << true;
        QTest::newRow("513 x 400 is scaled to 512 x 400")
            << writePicture("side513.png", filled(513, 400, grey), "PNG") << qint64(52 * 40)
            << qint64(0) << qint64(0) << 128.0 << 0.0 << false << false << true;
        // At 512 x 384 there are 52 columns and 39 rows, so 2028 samples; at full size there would
        // be 400 * 300 = 120000.
        QTest::newRow("4000 x 3000 JPEG is measured at 512 x 384")
            << writePicture("photo.jpg", filled(4000, 3000, black), "JPEG") << qint64(2028)
            << qint64(2028) << qint64(0) << 0.0 << 0.0 << true << false << true;
        // BMP is decoded whole before it is scaled: 8000 x 6000 in 32 bits is 192 MB, above
        // Qt's default allocation limit of 128 MB.
        QTest::newRow("8000 x 6000 picture above the default allocation limit")
            << writePicture("large.bmp", filled(8000, 6000, white), "BMP") << qint64(2028)
            << qint64(0) << qint64(2028) << 255.0 << 0.0 << false << true << true;
        // Scaled to 512 x 512: sample rows 0 to 250 black, 260 to 510 white.
        QTest::newRow("half black, half white")
            << writePicture("halves.png", halves(1000, 1000, 500, black, white), "PNG")
            << qint64(2704) << qint64(1352) << qint64(1352) << 127.5 << 127.5 << false << false
            << false;
    }

    void measuresPictures()
    {
        QFETCH(QString, path);
        QFETCH(qint64, totalSamples);
        QFETCH(qint64, darkPixelCount);
        QFETCH(qint64, brightPixelCount);
        QFETCH(double, meanLuminance);
        QFETCH(double, standardDeviation);
        QFETCH(bool, mostlyDark);
        QFETCH(bool, mostlyBright);
        QFETCH(bool, veryUniform);

        const QVariantMap answer = analyze(callerArguments(path)).toMap();
        verifyAnswerTypes(answer);
        QCOMPARE(answer.value("totalSamples").toLongLong(), totalSamples);
        QCOMPARE(answer.value("darkPixelCount").toLongLong(), darkPixelCount);
        QCOMPARE(answer.value("brightPixelCount").toLongLong(), brightPixelCount);
        // The tolerance is absolute because several rows expect 0.0, near which QCOMPARE's
        // relative comparison of doubles leaves no room.
        QVERIFY(qAbs(answer.value("meanLuminance").toDouble() - meanLuminance) < 1e-9);
        // The deviation divides by the number of samples, not by one less: samples that are half 0
        // and half 255 all lie 127.5 from their mean, which gives exactly 127.5. A single sample
        // gives 0.
        QVERIFY(qAbs(answer.value("standardDeviation").toDouble() - standardDeviation) < 1e-9);
        QCOMPARE(answer.value("darkPixelRatio").toDouble(),
                 double(darkPixelCount) / double(totalSamples));
        QCOMPARE(answer.value("brightPixelRatio").toDouble(),
                 double(brightPixelCount) / double(totalSamples));
        QCOMPARE(answer.value("mostlyDark").toBool(), mostlyDark);
        QCOMPARE(answer.value("mostlyBright").toBool(), mostlyBright);
        QCOMPARE(answer.value("veryUniform").toBool(), veryUniform);
    }

    void comparisonsAreStrict_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariantMap>("overrides");
        QTest::addColumn<qint64>("darkPixelCount");
        QTest::addColumn<qint64>("brightPixelCount");
        QTest::addColumn<bool>("mostlyDark");
        QTest::addColumn<bool>("mostlyBright");
        QTest::addColumn<bool>("veryUniform");

        // PNG is lossless, so the stored level is exactly 30; the rounding of a JPEG could move it
        // off the limit being tested.
        const QString grey30 =
            writePicture("grey30.png", filled(100, 100, QColor(30, 30, 30)), "PNG");
        const QString grey140 =
            writePicture("grey140.png", filled(100, 100, QColor(140, 140, 140)), "PNG");
        const QString grey150 =
            writePicture("grey150.png", filled(100, 100, QColor(150, 150, 150)), "PNG");
        // Sample rows 0 to 40 black, 50 to 90 white: each ratio is exactly 0.5.
        const QString half = writePicture(
            "half.png", halves(100, 100, 50, QColor(0, 0, 0), QColor(255, 255, 255)), "PNG");
        const QString one = writePicture("one.png", filled(1, 1, QColor(0, 0, 0)), "PNG");

        QTest::newRow("grey level equal to darkThreshold is not dark")
            << grey30 << QVariantMap{{"darkThreshold", 30.0}} << qint64(0) << qint64(0) << false
            << false << true;
        QTest::newRow("grey level below darkThreshold is dark")
            << grey30 << QVariantMap{{"darkThreshold", 30.5}} << qint64(100) << qint64(0) << true
            << false << true;
        QTest::newRow("grey level equal to brightThreshold is not bright")
            << grey140 << QVariantMap{{"brightThreshold", 140.0}} << qint64(0) << qint64(0) << false
            << false << true;
        QTest::newRow("grey level above brightThreshold is bright")
            << grey140 << QVariantMap{{"brightThreshold", 139.5}} << qint64(0) << qint64(100)
            << false << true << true;
        // 150 is under 200 and over 100, so each sample is counted twice and both ratios are 1.
        // The two counts can thus add up to more than totalSamples.
        QTest::newRow("crossed thresholds count a sample as both")
            << grey150 << QVariantMap{{"darkThreshold", 200.0}, {"brightThreshold", 100.0}}
            << qint64(100) << qint64(100) << true << true << true;
        // 50 of the 100 samples are black, and 0.5 > 0.5 is false. The white half stays under its
        // own limit of 0.65, so neither verdict is given.
        QTest::newRow("dark ratio equal to its limit is not mostly dark")
            << half << QVariantMap{{"darkRatioLimit", 0.5}} << qint64(50) << qint64(50) << false
            << false << false;
        QTest::newRow("dark ratio above its limit is mostly dark")
            << half << QVariantMap{{"darkRatioLimit", 0.49}} << qint64(50) << qint64(50) << true
            << false << false;
        QTest::newRow("bright ratio equal to its limit is not mostly bright")
            << half << QVariantMap{{"brightRatioLimit", 0.5}} << qint64(50) << qint64(50) << false
            << false << false;
        QTest::newRow("bright ratio above its limit is mostly bright")
            << half << QVariantMap{{"brightRatioLimit", 0.49}} << qint64(50) << qint64(50) << false
            << true << false;
        // One sample has a deviation of 0, and 0 < 0 is false: with this threshold no picture is
        // uniform. The picture is still mostly dark, its only sample being black.
        QTest::newRow("deviation equal to uniformityThreshold is not uniform")
            << one << QVariantMap{{"uniformityThreshold", 0.0}} << qint64(1) << qint64(0) << true
            << false << false;
        QTest::newRow("deviation below uniformityThreshold is uniform")
            << one << QVariantMap{{"uniformityThreshold", 0.001}} << qint64(1) << qint64(0) << true
            << false << true;
        QTest::newRow("integer thresholds are taken as doubles")
            << grey150
            << QVariantMap{{"darkThreshold", qint64(200)},
                           {"brightThreshold", qint64(100)},
                           {"uniformityThreshold", qint64(1)}}
            << qint64(100) << qint64(100) << true << true << true;
        QTest::newRow("extra keys are ignored")
            << grey150 << QVariantMap{{"unknown", QStringLiteral("x")}} << qint64(0) << qint64(100)
            << false << true << true;
    }

    void comparisonsAreStrict()
    {
        QFETCH(QString, path);
        QFETCH(QVariantMap, overrides);
        QFETCH(qint64, darkPixelCount);
        QFETCH(qint64, brightPixelCount);
        QFETCH(bool, mostlyDark);
        QFETCH(bool, mostlyBright);
        QFETCH(bool, veryUniform);

        QVariantMap arguments = callerArguments(path);
        // Inserting a map replaces the values of keys already there, so an override wins over the
        // caller's usual threshold.
        arguments.insert(overrides);
        const QVariantMap answer = analyze(arguments).toMap();
        verifyAnswerTypes(answer);
        QCOMPARE(answer.value("darkPixelCount").toLongLong(), darkPixelCount);
        QCOMPARE(answer.value("brightPixelCount").toLongLong(), brightPixelCount);
        QCOMPARE(answer.value("mostlyDark").toBool(), mostlyDark);
        QCOMPARE(answer.value("mostlyBright").toBool(), mostlyBright);
        QCOMPARE(answer.value("veryUniform").toBool(), veryUniform);
    }

    void keepsTheStoredOrientation()
    {
        // A black first block column; mirrored by its tag it would lie under no sample column.
        QImage image = filled(100, 100, QColor(255, 255, 255));
        // The sampled columns are 0, 10 and so on to 90, so only column 0 falls in the black: 10
        // dark samples, one for each sampled row. With the tag applied, the black would move to
        // columns 92 to 99 and no sample would be dark. Eight columns fill one JPEG block exactly,
        // which keeps the edge from blurring into the white.
        QPainter(&image).fillRect(0, 0, 8, 100, Qt::black);
        const QString path = writeBytes("mirrored.jpg", jpegWithOrientation(image, 2));
        QImageReader reader(path);
        // Proves that the tag is there and is read as a mirror; without this, a broken tag would
        // let the counts below pass for the wrong reason.
        QCOMPARE(reader.transformation(), QImageIOHandler::TransformationMirror);

        const QVariantMap answer = analyze(callerArguments(path)).toMap();
        verifyAnswerTypes(answer);
        QCOMPARE(answer.value("totalSamples").toLongLong(), 100);
        QCOMPARE(answer.value("darkPixelCount").toLongLong(), 10);
        QCOMPARE(answer.value("brightPixelCount").toLongLong(), 90);
    }

    void measuresLuminanceNotTheRawChannels()
    {
        // Pure blue is about 76 in luminance: not a dark picture.
        const QString path = writePicture("blue.png", filled(100, 100, QColor(0, 0, 255)), "PNG");
        const QVariantMap answer = analyze(callerArguments(path)).toMap();
        // The common weight of 0.114 for blue, put on the stored value of 255, would give about
        // 29, under the dark threshold of 30, and all 100 samples would count as dark.
        QCOMPARE(answer.value("darkPixelCount").toLongLong(), 0);
        QVERIFY(qAbs(answer.value("meanLuminance").toDouble() - 76.0) <= 1.0);
        QCOMPARE(answer.value("mostlyDark").toBool(), false);
    }

    // The path is a text in each row, even the empty one, so the arguments are valid and the
    // answer is zeros, not an exception. The total of 0 samples tells such an answer from that of
    // a black picture, whose mean is 0 too.
    void unreadablePicturesGiveTheZeroAnswer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing file") << m_dir.filePath("missing.jpg");
        QTest::newRow("text file") << writeBytes("notes.txt", "DUPONT Marie\n");
        QTest::newRow("empty file") << writeBytes("empty.jpg", {});
        // The length is given because the fourth byte is zero, where a plain text would end; the
        // twelfth byte is the literal's own closing zero.
        QTest::newRow("garbage named .jpg")
            << writeBytes("garbage.jpg", QByteArray("\xff\xd8\xff\x00garbage", 12));
        QTest::newRow("folder") << m_dir.path();
        QTest::newRow("empty path") << QString();
        // Refused by its header, before anything is decoded.
        QTest::newRow("JPEG declaring 23000 x 23000")
            << writeBytes("huge.jpg", orvanta::testing::jpegDeclaringSize(23000, 23000));
    }

    void unreadablePicturesGiveTheZeroAnswer()
    {
        QFETCH(QString, path);
        const QVariantMap answer = analyze(callerArguments(path)).toMap();
        verifyAnswerTypes(answer);
        // The verdicts must be false too, even veryUniform, although a deviation of 0 is under the
        // threshold of 22. A ratio computed as 0 / 0 would be NaN and fail here.
        for (const QVariant& value : answer) {
            QVERIFY(!value.toBool());
            QCOMPARE(value.toDouble(), 0.0);
        }
    }

    // A small file whose structure asks for far more than it holds (a PNG chunk past its end,
    // under its own name or a camera's; a JPEG frame its data cannot code) is refused before any
    // decoder asks for its memory, said in the log.
    void aSmallFileAskingForMoreThanItHoldsIsRefusedWithoutItsMemory_data()
    {
        using namespace orvanta::testing;
        QTest::addColumn<QString>("path");
        QTest::newRow("PNG, a text chunk of 2^31-1 bytes")
            << writeBytes("chunk.png", pngWithTextChunkDeclaring(0x7FFFFFFF));
        QTest::newRow("the same named IMG_0001.jpg")
            << writeBytes("IMG_0001.jpg", pngWithTextChunkDeclaring(0x7FFFFFFF));
        QTest::newRow("PNG, a text chunk of 371 MB")
            << writeBytes("chunk371.png", pngWithTextChunkDeclaring(371'000'000));
        QTest::newRow("arithmetic progressive JPEG declaring 10000 x 9999")
            << writeBytes("IMG_0002.jpg", arithmeticProgressiveJpegDeclaring(10000, 9999));
    }

    void aSmallFileAskingForMoreThanItHoldsIsRefusedWithoutItsMemory()
    {
        QFETCH(QString, path);
        // ignoreMessage() also fails the slot when the warning never comes, so this checks that
        // the refusal is logged.
        if (!path.endsWith(QLatin1String("IMG_0001.jpg"))) {
            // Taken as what its name says, a PNG named .jpg is no JPEG: nothing to say of it.
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral(
                                  "^A picture is not analysed: .*(PNG chunk|its data can code)")));
        }
        // Set back just before the call, so that requests made earlier, such as those for building
        // the files, do not count.
        orvanta::testing::g_largestRequest = 0;
        const QVariantMap answer = analyze(callerArguments(path)).toMap();
        for (const QVariant& value : answer) {
            QVERIFY(!value.toBool());
        }
        // Where requests are not counted, the size check is left out. The limit of 100 MB lies
        // well under what the files declare: 371 MB and 2 GB for the chunks, and about 400 MB for
        // 10000 x 9999 pixels in 32 bits.
        if (orvanta::testing::kCountsRequests) {
            QVERIFY2(orvanta::testing::g_largestRequest.load() < std::size_t(100) * 1024 * 1024,
                     qPrintable(QString::number(orvanta::testing::g_largestRequest.load())));
        }
    }

    void badArgumentsAreRefused_data()
    {
        QTest::addColumn<QVariant>("arguments");
        // The maps below each change one key of this one, so nothing else can cause the refusal.
        // The picture need not exist: a missing file gives zeros, not an error.
        const QVariantMap valid = callerArguments(m_dir.filePath("grey.png"));
        QTest::newRow("no argument") << QVariant();
        QTest::newRow("a list") << QVariant(QVariantList{valid});
        QTest::newRow("a text") << QVariant(m_dir.filePath("grey.png"));
        for (const QString& key : valid.keys()) {
            QVariantMap missing = valid;
            missing.remove(key);
            QTest::newRow(qPrintable(QStringLiteral("without ") + key)) << QVariant(missing);
        }
        QVariantMap pathNumber = valid;
        // QVariant would convert 12.0 to the text "12", "140" to 140 and true to 1, so these rows
        // need the types checked before any conversion.
        pathNumber.insert("path", 12.0);
        QTest::newRow("path as a number") << QVariant(pathNumber);
        QVariantMap thresholdText = valid;
        thresholdText.insert("brightThreshold", QStringLiteral("140"));
        QTest::newRow("threshold as a text") << QVariant(thresholdText);
        QVariantMap thresholdBool = valid;
        thresholdBool.insert("darkRatioLimit", true);
        QTest::newRow("threshold as a boolean") << QVariant(thresholdBool);
        QVariantMap thresholdNull = valid;
        thresholdNull.insert("uniformityThreshold", QVariant());
        QTest::newRow("threshold null") << QVariant(thresholdNull);
    }

    void badArgumentsAreRefused()
    {
        QFETCH(QVariant, arguments);
        // QFAIL is reached only when the call throws nothing.
        try {
            analyze(arguments);
            QFAIL("expected a channel error");
        } catch (const PlatformException& error) {
            QCOMPARE(error.code(), QStringLiteral("INVALID_ARGUMENTS"));
            QCOMPARE(error.message(), std::optional<QString>(QStringLiteral("Invalid arguments")));
            QVERIFY(error.details().isNull());
        }
    }

    void otherMethodsAreNotImplemented_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("other letter case") << QStringLiteral("AnalyzeImage");
        QTest::newRow("lower case") << QStringLiteral("analyzeimage");
        QTest::newRow("another channel's method") << QStringLiteral("ocrText");
    }

    void otherMethodsAreNotImplemented()
    {
        QFETCH(QString, method);
        // The arguments are valid, so the refusal can come from the method name alone, which is
        // matched with its letter case.
        const QVariantMap arguments = callerArguments(m_dir.filePath("grey.png"));
        QVERIFY_THROWS_EXCEPTION(MissingPluginException, analyze(arguments, method));
    }
};

// No window system is needed: the pictures are painted by filling rectangles in a QImage, and no
// text is drawn.
QTEST_GUILESS_MAIN(TestLumacheck)
#include "tst_lumacheck.moc"
