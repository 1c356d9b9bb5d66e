// Small files whose structure asks for far more than they hold, through every path that opens
// pictures but the text reader (tests/native_plugins/tst_glyphwell_hostile_files.cpp): each is
// refused, saying why, within its bound of memory, alone and eight at once. The memory is bounded
// in a child process whose address space may grow by 100 MB only, and by the largest allocation
// any decoder asks for while it runs.
#include "platform/image/picture_data_check.h"
#include "platform/image/picture_limits.h"
#include "platform/image/scaled_picture_decoder.h"
#include "platform/widgets/image_editor/editor_output.h"
#include "src/features/image_processing/analysis/data/datasources/portable_image_analysis_worker.h"
#include "src/features/image_processing/analysis/domain/entities/image_split_analysis_result.h"
#include "src/features/media/mass_import/presentation/widgets/mass_media_image_widget.h"
#include "testing/address_space_child.h"
#include "testing/largest_allocation_request.h"
#include "testing/pictures/hostile_pictures.h"
#include "testing/pictures/jpeg_coding.h"

#include <QBuffer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstddef>
#include <functional>

using namespace orvanta;

namespace {

constexpr qint64 kHeadroomBytes = qint64(100) * 1024 * 1024;

// What the log was told, for the paths that say why only there.
QMutex g_logMutex;
QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        const QMutexLocker locker(&g_logMutex);
        g_log.append(message);
    }
    if (g_previousHandler != nullptr) {
        g_previousHandler(type, context, message);
    }
}

bool loggedWhy(const QString& path)
{
    const QMutexLocker locker(&g_logMutex);
    for (const QString& line : g_log) {
        if (line.contains(path) && (line.contains(QLatin1String("PNG chunk")) ||
                                    line.contains(QLatin1String("more than its data can code")))) {
            return true;
        }
    }
    return false;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The French texts a refusal of the check shows.
bool saysWhy(const QString& text)
{
    return text.startsWith(QStringLiteral("Image endommagée")) ||
           text.startsWith(QStringLiteral("Image incomplète"));
}

enum class Path { Tile, SplitAnalysis, ScaledDecode, Editor };

// Opens the file on the path; true when it was refused and said why where the user or the log
// sees it.
bool refusedSayingWhy(Path path, const QString& file)
{
    switch (path) {
    case Path::Tile: {
        const MassMediaImageWidget::Decoded decoded =
            MassMediaImageWidget::decode(file, QSize(240, 240));
        return decoded.image.isNull() && decoded.error && saysWhy(*decoded.error);
    }
    case Path::SplitAnalysis: {
        const QVariantMap answer = runPortableImageAnalysis({{QStringLiteral("path"), file}});
        return ImageSplitAnalysisResult::fromMap(answer) == ImageSplitAnalysisResult::zero() &&
               loggedWhy(file);
    }
    case Path::ScaledDecode: {
        // The picture list's cache, the comparison and the slideshow decode through it.
        const ScaledPicture picture =
            decodeScaledPictureFile(file, QSize(400, 300), PictureFit::Contain);
        return picture.image.isNull() && picture.refusal && saysWhy(picture.error);
    }
    case Path::Editor: {
        const DecodedPicture decoded = decodeEditorPicture(readBytes(file), 1024);
        return decoded.image.isNull() && saysWhy(decoded.error);
    }
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Path)

class TestPictureDataCheck : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        return writeBytes(path, bytes) ? path : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        g_previousHandler = qInstallMessageHandler(recordMessage);
    }

    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }

    // The check itself: a chunk or a frame that asks for more than the file holds is refused,
    // whole pictures of every kind are not.
    void theCheckRefusesOnlyWhatAsksForMoreThanTheFileHolds_data()
    {
        using namespace orvanta::testing;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("refused");
        QTest::newRow("PNG, a text chunk of 2^31-1 bytes after its data")
            << pngWithTextChunkDeclaring(0x7FFFFFFF) << true;
        QTest::newRow("PNG, a text chunk of 371 MB")
            << pngWithTextChunkDeclaring(371'000'000) << true;
        QTest::newRow("PNG, a length past 2^31-1")
            << pngWithTextChunkDeclaring(0x80000000U) << true;
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(QColor(30, 120, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        QTest::newRow("PNG, whole") << png << false;
        QTest::newRow("PNG, whole, with bytes after its end")
            << png + QByteArray(100, 'x') << false;
        QTest::newRow("PNG, cut between two chunks") << png.left(png.size() - 12) << false;
        QTest::newRow("PNG, cut inside its data") << png.left(png.size() - 20) << true;
        QTest::newRow("JPEG, arithmetic progressive, declaring 10000 x 9999")
            << arithmeticProgressiveJpegDeclaring(10000, 9999) << true;
        QTest::newRow("JPEG, arithmetic progressive, as coded")
            << arithmeticProgressiveJpegDeclaring(96, 64) << false;
        JpegCoding arithmetic;
        arithmetic.arithmetic = true;
        arithmetic.progressive = true;
        // Every block of a Huffman-coded page takes at least a bit, blank or not; an
        // arithmetic-coded blank page, coded whole, takes more than a bit for every eight.
        QImage blank(6000, 4000, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QTest::newRow("JPEG, arithmetic progressive, a blank 24 MP page")
            << encodeJpeg(blank, arithmetic) << false;
        JpegCoding huffman;
        huffman.progressive = true;
        QTest::newRow("JPEG, Huffman progressive, a blank 24 MP page")
            << encodeJpeg(blank, huffman) << false;
        QTest::newRow("JPEG, baseline, a blank 24 MP page") << encodeJpeg(blank, {}) << false;
        QTest::newRow("not a picture") << QByteArray("not a picture") << false;
    }

    void theCheckRefusesOnlyWhatAsksForMoreThanTheFileHolds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, refused);
        const std::optional<PictureDataRefusal> refusal =
            planPictureDecode(bytes, PictureFormats::Any).refusal;
        QCOMPARE(refusal.has_value(), refused);
        if (refusal) {
            QVERIFY(!refusal->reason.isEmpty());
            QVERIFY(saysWhy(refusal->text));
        }
    }

    // Each hostile file, under each name, on each path, alone and eight at once: refused and
    // said why, its process growing by no more than 100 MB, no decoder asking for more.
    void aSmallFileTakesNoMemoryOnAnyPath_data()
    {
        using namespace orvanta::testing;
        QTest::addColumn<Path>("path");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("copies");
        const QList<std::pair<const char*, QString>> files{
            {"PNG with a text chunk of 2^31-1 bytes",
             write(QStringLiteral("chunk.png"), pngWithTextChunkDeclaring(0x7FFFFFFF))},
            {"the same named IMG_0001.jpg",
             write(QStringLiteral("IMG_0001.jpg"), pngWithTextChunkDeclaring(0x7FFFFFFF))},
            {"PNG with a text chunk of 371 MB",
             write(QStringLiteral("chunk371.png"), pngWithTextChunkDeclaring(371'000'000))},
            {"the same named IMG_0003.jpg",
             write(QStringLiteral("IMG_0003.jpg"), pngWithTextChunkDeclaring(371'000'000))},
            {"arithmetic progressive JPEG declaring 10000 x 9999",
             write(QStringLiteral("IMG_0002.jpg"),
                   arithmeticProgressiveJpegDeclaring(10000, 9999))},
        };
        const QList<std::pair<const char*, Path>> paths{
            {"tile", Path::Tile},
            {"split analysis", Path::SplitAnalysis},
            {"picture list, comparison, slideshow", Path::ScaledDecode},
            {"editor", Path::Editor},
        };
        for (const auto& [pathName, path] : paths) {
            for (const auto& [fileName, file] : files) {
                for (const int copies : {1, 8}) {
                    QTest::addRow("%s, %s, %d at once", pathName, fileName, copies)
                        << path << file << copies;
                }
            }
        }
    }

    void aSmallFileTakesNoMemoryOnAnyPath()
    {
        QFETCH(Path, path);
        QFETCH(QString, file);
        QFETCH(int, copies);
        QVERIFY(!file.isEmpty());
        const QByteArray bytes = readBytes(file);
        QVERIFY(bytes.size() < 8 * 1024);
        const bool isPng = looksLikePng(bytes);
        const bool namedJpeg = file.endsWith(QLatin1String(".jpg"));
        if (isPng && namedJpeg && (path == Path::Tile || path == Path::SplitAnalysis)) {
            // Decoded as the JPEG its name says: not one, so not a picture at all.
            orvanta::testing::g_largestRequest = 0;
            const int ended =
                orvanta::testing::runUnderAddressSpaceLimit(kHeadroomBytes, copies, [&] {
                    if (path == Path::Tile) {
                        const MassMediaImageWidget::Decoded decoded =
                            MassMediaImageWidget::decode(file, QSize(240, 240));
                        return decoded.image.isNull() && decoded.error.has_value() &&
                               orvanta::testing::g_largestRequest.load() <
                                   std::size_t(kHeadroomBytes);
                    }
                    runPortableImageAnalysis({{QStringLiteral("path"), file}});
                    return orvanta::testing::g_largestRequest.load() < std::size_t(kHeadroomBytes);
                });
            QCOMPARE(ended, 0);
            return;
        }
        orvanta::testing::g_largestRequest = 0;
        const int ended = orvanta::testing::runUnderAddressSpaceLimit(kHeadroomBytes, copies, [&] {
            const bool refused = refusedSayingWhy(path, file);
            return refused &&
                   (!orvanta::testing::kCountsRequests ||
                    orvanta::testing::g_largestRequest.load() < std::size_t(kHeadroomBytes));
        });
        QCOMPARE(ended, 0);
    }
};

QTEST_MAIN(TestPictureDataCheck)
#include "tst_picture_data_check.moc"
