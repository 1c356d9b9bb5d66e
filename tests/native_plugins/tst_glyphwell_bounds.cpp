// The text reader's bounds on memory and on the files it takes: tiny files declaring huge
// pictures, the decode budget a large page is read within, files padded or replaced while read.
#include "glyphwell_test_support.h"

#include "outside_plugins/glyphwell/decode_memory_budget.h"
#include "outside_plugins/glyphwell/grey_jpeg_decode.h"
#include "outside_plugins/glyphwell/grey_jpeg_page.h"
#include "outside_plugins/glyphwell/text_recognizer.h"
#include "testing/pictures/jpeg_coding.h"
#include "testing/pictures/oversized_jpeg.h"
#include "testing/pictures/print_pages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>

#include <unistd.h>

using namespace orvanta;
using namespace orvanta::glyphwell_test;

namespace {

// Dark and light in turns in every block, so that a copy of its coefficients takes many bytes.
QImage busyPage(QSize size)
{
    QImage page(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int tone = ((x * 53 + y * 97 + (x * y) % 13) % 7) * 36;
            row[x] = qRgb(tone, 255 - tone, (tone * 3) % 256);
        }
    }
    return page;
}

} // namespace

class TestGlyphwellBounds : public QObject, ReaderTestProgram {
    Q_OBJECT

private:
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(folderIsReady());
        writeNamePage();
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

    // The copy of one scan of a page of several is written into bytes the page owns: when the
    // writing fails after its room has grown (an allocation that fails), the page gives no
    // picture, says why, and leaves nothing held, neither in memory nor in the budget; the bytes
    // libjpeg's own memory destination would hand back then are freed already.
    void aCopyWhoseGrowthFailsAfterItsFirstBlockGivesNoPictureAndHoldsNothing_data()
    {
        QTest::addColumn<int>("growths");
        QTest::newRow("its first growth fails") << 0;
        QTest::newRow("its second growth fails") << 1;
        QTest::newRow("its third growth fails") << 2;
    }

    void aCopyWhoseGrowthFailsAfterItsFirstBlockGivesNoPictureAndHoldsNothing()
    {
        QFETCH(int, growths);
        using orvanta::testing::JpegCoding;
        JpegCoding progressive;
        progressive.progressive = true;
        const QByteArray bytes = coded(busyPage(QSize(640, 480)), progressive);
        QVERIFY(!bytes.isEmpty());
        DecodeMemoryBudget budget(kJpegDecodeBudgetBytes);
        {
            GreyJpegPage page(bytes, budget);
            page.failCopyGrowthsAfterForTesting(growths);
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("^glyphwell: a page is not read")));
            QVERIFY(page.whole(2).isNull());
            QVERIFY(!page.refusal().isEmpty());
            QCOMPARE(budget.heldBytes(), 0);
        }
        QCOMPARE(budget.heldBytes(), 0);
        // Its copy takes more growths than the row allows.
        GreyJpegPage whole(bytes, budget);
        whole.failCopyGrowthsAfterForTesting(8);
        QVERIFY(!whole.whole(2).isNull());
        QCOMPARE(whole.whole(2), GreyJpegPage(bytes).whole(2));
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

    // The bounds on the work a page costs (those of tst_glyphwell_work_bounds), on a PNG page, a
    // long strip and pages of many scans.
    // A picture that is not a JPEG photograph is read in one look, whole only when its rows
    // fit in the share of a page.
    void aPngPageCostsABoundedWork_data()
    {
        using namespace orvanta::testing;
        addPageCostColumns();
        const QSize camera(6000, 4000);
        QTest::newRow("24 MP PNG covered in 9 pt print")
            << pngBytes(renderDensePage(30, camera)) << QString() << false;
        QTest::newRow("24 MP PNG letter, its name line above 80 lines of smaller print")
            << pngBytes(renderLetter(QStringLiteral("Patient : MARTIN Claire"), 40, 80, 26, camera))
            << QStringLiteral("Patient : MARTIN Claire") << false;
    }

    void aPngPageCostsABoundedWork() { readsThePageWithinABoundedWork(m_dir); }

    void aStripOrAPageOfManyScansCostsABoundedWork_data()
    {
        using namespace orvanta::testing;
        addPageCostColumns();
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

    void aStripOrAPageOfManyScansCostsABoundedWork() { readsThePageWithinABoundedWork(m_dir); }
};

QTEST_MAIN(TestGlyphwellBounds)
#include "tst_glyphwell_bounds.moc"
