// The text reader on damaged and quirky JPEG files and on files of several scans: what decodes
// gives its name, what does not gives none, and every scan is read once for all of a page's
// pictures.
#include "glyphwell_test_support.h"

#include "outside_plugins/glyphwell/grey_jpeg_decode.h"
#include "outside_plugins/glyphwell/grey_jpeg_page.h"
#include "outside_plugins/glyphwell/text_recognizer.h"
#include "testing/pictures/jpeg_coding.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using namespace orvanta::glyphwell_test;

class TestGlyphwellDecoding : public QObject, ReaderTestProgram {
    Q_OBJECT

private:
private Q_SLOTS:
    void initTestCase() { QVERIFY(folderIsReady()); }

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
};

QTEST_MAIN(TestGlyphwellDecoding)
#include "tst_glyphwell_decoding.moc"
