// The JPEG codings a page may come in, through the text reader: every sampling layout an
// encoder writes, grey, inks, restart markers, arithmetic coding, progressions, and pictures of
// a few pixels. Each page is read (with its name when it holds one) or refused with a reason;
// in the sanitizer build, no coding makes a report. Each decode of a coding, at every reduction
// and in part, is also libjpeg's own decode of its luma.
#include "outside_plugins/glyphwell/decode_memory_budget.h"
#include "outside_plugins/glyphwell/grey_jpeg_decode.h"
#include "outside_plugins/glyphwell/grey_jpeg_page.h"
#include "outside_plugins/glyphwell/text_recognizer.h"
#include "testing/pictures/jpeg_coding.h"
#include "testing/pictures/print_pages.h"

#include <QFile>
#include <QFontDatabase>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <utility>

using namespace orvanta;
using orvanta::testing::JpegCoding;

namespace {

const QString kName = QStringLiteral("DUPONT Marie");

// How a row's page must come out of the reader.
enum class Outcome {
    ReadWithName,      // read, its name among the lines
    Read,              // read, whatever text it gives
    ReadOrRefused,     // read, or refused as unreadable (a damaged header)
    RefusedWithReason, // refused, the reason said in the log
};

struct Coding {
    QByteArray name;
    JpegCoding coding;
};

JpegCoding sampled(const QString& sampling, bool progressive)
{
    JpegCoding coding;
    coding.sampling = sampling;
    coding.progressive = progressive;
    return coding;
}

JpegCoding withColours(JpegCoding::Colours colours, bool progressive, const QString& sampling = {})
{
    JpegCoding coding = sampled(sampling, progressive);
    coding.colours = colours;
    return coding;
}

// Every coding of a page, by name.
QList<Coding> everyCoding()
{
    QList<Coding> codings;
    // Luma sampled as finely as the chroma or more (cameras, 4:2:0, 4:2:2, 4:4:0, 4:4:4, 4:1:1,
    // 3x1, 1x3, 4x2), then below the chroma in one direction or both.
    const QStringList samplings{
        QStringLiteral("2x2,1x1,1x1"), QStringLiteral("2x1,1x1,1x1"), QStringLiteral("1x2,1x1,1x1"),
        QStringLiteral("1x1,1x1,1x1"), QStringLiteral("4x1,1x1,1x1"), QStringLiteral("3x1,1x1,1x1"),
        QStringLiteral("1x3,1x1,1x1"), QStringLiteral("4x2,1x1,1x1"), QStringLiteral("2x2,1x2,2x1"),
        QStringLiteral("1x1,2x2,2x2"), QStringLiteral("2x1,2x2,2x2"), QStringLiteral("1x2,2x2,2x2"),
        QStringLiteral("1x1,2x1,2x1"), QStringLiteral("1x1,1x2,1x2"), QStringLiteral("1x1,2x2,1x1"),
        QStringLiteral("1x1,1x1,3x1"), QStringLiteral("1x1,4x2,1x1"),
    };
    for (const bool progressive : {false, true}) {
        const QByteArray kind = progressive ? "progressive " : "baseline ";
        for (const QString& sampling : samplings) {
            codings.append({kind + sampling.toLatin1(), sampled(sampling, progressive)});
        }
        using Colours = JpegCoding::Colours;
        codings.append({kind + "grey", withColours(Colours::Grey, progressive)});
        codings.append({kind + "CMYK", withColours(Colours::Cmyk, progressive)});
        codings.append({kind + "YCCK", withColours(Colours::Ycck, progressive)});
        codings.append({kind + "RGB", withColours(Colours::Rgb, progressive)});
        codings.append(
            {kind + "YCCK 1x1,2x2,2x2,1x1",
             withColours(Colours::Ycck, progressive, QStringLiteral("1x1,2x2,2x2,1x1"))});
        codings.append(
            {kind + "CMYK 1x1,2x1,1x2,2x2",
             withColours(Colours::Cmyk, progressive, QStringLiteral("1x1,2x1,1x2,2x2"))});
        codings.append({kind + "RGB 1x1,2x2,2x2",
                        withColours(Colours::Rgb, progressive, QStringLiteral("1x1,2x2,2x2"))});
        for (const int interval : {1, 7}) {
            JpegCoding restarts = sampled({}, progressive);
            restarts.restartInterval = interval;
            codings.append({kind + "restart every " + QByteArray::number(interval), restarts});
            JpegCoding arithmetic = restarts;
            arithmetic.arithmetic = true;
            codings.append(
                {kind + "arithmetic, restart every " + QByteArray::number(interval), arithmetic});
        }
        for (const QString& sampling :
             {QString(), QStringLiteral("1x1,2x2,2x2"), QStringLiteral("2x1,2x2,2x2")}) {
            JpegCoding arithmetic = sampled(sampling, progressive);
            arithmetic.arithmetic = true;
            codings.append({kind + "arithmetic " + sampling.toLatin1(), arithmetic});
        }
        JpegCoding greyArithmetic = withColours(Colours::Grey, progressive);
        greyArithmetic.arithmetic = true;
        codings.append({kind + "grey arithmetic", greyArithmetic});
    }
    for (const QString& sampling :
         {QString(), QStringLiteral("1x1,2x2,2x2"), QStringLiteral("2x1,2x2,2x2")}) {
        JpegCoding spectral = sampled(sampling, true);
        spectral.refinementScans = false;
        codings.append(
            {"progressive by spectral selection alone " + sampling.toLatin1(), spectral});
        JpegCoding perComponent = sampled(sampling, false);
        perComponent.scanPerComponent = true;
        codings.append({"one scan per component " + sampling.toLatin1(), perComponent});
    }
    // Every scan of one component, which lets the chroma be sampled finer than one scan of
    // every component may hold (more than 10 blocks an MCU), and inks and RGB so sampled.
    for (const QString& sampling : {QStringLiteral("1x1,4x4,4x4"), QStringLiteral("1x1,2x2,4x2"),
                                    QStringLiteral("2x2,1x1,1x1"), QStringLiteral("1x1,4x4,1x1")}) {
        for (const bool progressive : {true, false}) {
            JpegCoding oneComponent = sampled(sampling, progressive);
            oneComponent.scanPerComponent = true;
            codings.append({QByteArray(progressive ? "progressive" : "sequential") +
                                " in scans of one component " + sampling.toLatin1(),
                            oneComponent});
        }
    }
    for (const auto& [colours, sampling] :
         {std::pair{JpegCoding::Colours::Rgb, QStringLiteral("1x1,4x4,4x4")},
          std::pair{JpegCoding::Colours::Cmyk, QStringLiteral("1x1,2x2,2x2,2x2")},
          std::pair{JpegCoding::Colours::Ycck, QStringLiteral("1x1,4x2,4x2,1x1")}}) {
        JpegCoding oneComponent = withColours(colours, true, sampling);
        oneComponent.scanPerComponent = true;
        codings.append({"progressive in scans of one component " +
                            QByteArray(colours == JpegCoding::Colours::Rgb    ? "RGB "
                                       : colours == JpegCoding::Colours::Cmyk ? "CMYK "
                                                                              : "YCCK ") +
                            sampling.toLatin1(),
                        oneComponent});
    }
    JpegCoding restartedLumaBelow = sampled(QStringLiteral("1x1,2x2,2x2"), true);
    restartedLumaBelow.restartInterval = 3;
    codings.append({"progressive 1x1,2x2,2x2, restart every 3", restartedLumaBelow});
    return codings;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A page of a few pixels: dark and light in turns, so that its blocks hold something.
QImage tinyPage(QSize size)
{
    QImage page(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int tone = ((x * 53 + y * 97) % 7) * 36;
            page.setPixel(x, y, qRgb(tone, 255 - tone, (tone * 3) % 256));
        }
    }
    return page;
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class TestGlyphwellCodings : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // One for every row: its engines stay started.
    TextRecognizer m_recognizer;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
    }

    void everyCodingIsReadOrRefusedWithAReason_data()
    {
        using namespace orvanta::testing;
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<Outcome>("outcome");
        const QImage namePage = renderNamePage(kName, 36, QSize(640, 480));
        for (const Coding& coding : everyCoding()) {
            QTest::newRow(coding.name.constData())
                << encodeJpeg(namePage, coding.coding) << Outcome::ReadWithName;
        }
        // A camera's page with its luma below its chroma, as an import folder may hold.
        QTest::newRow("24 MP progressive 1x1,2x2,2x2")
            << encodeJpeg(renderNamePage(kName, 4000 / 40.0, QSize(6000, 4000)),
                          sampled(QStringLiteral("1x1,2x2,2x2"), true))
            << Outcome::ReadWithName;
        JpegCoding chromaFinest = sampled(QStringLiteral("1x1,4x4,4x4"), true);
        chromaFinest.scanPerComponent = true;
        QTest::newRow("24 MP progressive in scans of one component 1x1,4x4,4x4")
            << encodeJpeg(renderNamePage(kName, 4000 / 40.0, QSize(6000, 4000)), chromaFinest)
            << Outcome::ReadWithName;
        for (const bool progressive : {false, true}) {
            const char* kind = progressive ? "progressive" : "baseline";
            for (int side = 1; side <= 17; ++side) {
                QTest::addRow("%s %d x %d", kind, side, side)
                    << encodeJpeg(tinyPage(QSize(side, side)), sampled({}, progressive))
                    << Outcome::Read;
            }
            for (const QSize size : {QSize(1, 17), QSize(17, 1), QSize(3, 16), QSize(16, 3)}) {
                for (const QString& sampling :
                     {QString(), QStringLiteral("1x1,2x2,2x2"), QStringLiteral("2x1,2x2,2x2"),
                      QStringLiteral("4x1,1x1,1x1"), QStringLiteral("1x3,1x1,1x1")}) {
                    QTest::addRow("%s %s %d x %d", kind, qPrintable(sampling), size.width(),
                                  size.height())
                        << encodeJpeg(tinyPage(size), sampled(sampling, progressive))
                        << Outcome::Read;
                }
            }
        }
        for (const bool arithmetic : {false, true}) {
            for (const int scans : {kMaxJpegScans, kMaxJpegScans + 1}) {
                JpegCoding manyScans;
                manyScans.arithmetic = arithmetic;
                manyScans.progressiveScans = scans;
                QTest::addRow("%sprogressive in %d scans", arithmetic ? "arithmetic " : "", scans)
                    << encodeJpeg(namePage, manyScans)
                    << (scans > kMaxJpegScans ? Outcome::RefusedWithReason : Outcome::ReadWithName);
            }
        }
        // Sampling factors whose ratios are not whole, which no encoder writes: a damaged
        // header.
        JpegCoding arithmeticProgressive = sampled({}, true);
        arithmeticProgressive.arithmetic = true;
        for (const bool arithmetic : {false, true}) {
            const QByteArray page =
                encodeJpeg(namePage, arithmetic ? arithmeticProgressive : sampled({}, true));
            QTest::addRow("%s progressive, declaring 3x2 for its second component",
                          arithmetic ? "arithmetic" : "Huffman")
                << withDeclaredSampling(page, 1, 3, 2) << Outcome::ReadOrRefused;
            QTest::addRow("%s progressive, declaring 1x1 for its luma, 3x2 for its second",
                          arithmetic ? "arithmetic" : "Huffman")
                << withDeclaredSampling(withDeclaredSampling(page, 0, 1, 1), 1, 3, 2)
                << Outcome::ReadOrRefused;
        }
    }

    void everyCodingIsReadOrRefusedWithAReason()
    {
        QFETCH(QByteArray, page);
        QFETCH(Outcome, outcome);
        QVERIFY(!page.isEmpty());
        const QString path = m_dir.filePath(QStringLiteral("page.jpg"));
        QVERIFY(writeBytes(path, page));
        if (outcome == Outcome::RefusedWithReason) {
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("^glyphwell: a page is not read")));
        }
        ReadingWork work;
        const RecognizedText recognized = m_recognizer.recognizeFile(path, &work);
        const QString said = QStringLiteral("status %1, reason \"%2\", text \"%3\"")
                                 .arg(int(recognized.status))
                                 .arg(recognized.unreadReason, recognized.text.left(200));
        if (outcome == Outcome::RefusedWithReason) {
            QVERIFY2(recognized.status == RecognizedText::Status::PictureUnreadable &&
                         !recognized.unreadReason.isEmpty(),
                     qPrintable(said));
            return;
        }
        if (outcome == Outcome::ReadOrRefused &&
            recognized.status == RecognizedText::Status::PictureUnreadable) {
            return;
        }
        QVERIFY2(recognized.status == RecognizedText::Status::Read, qPrintable(said));
        if (outcome == Outcome::ReadWithName) {
            QVERIFY2(recognized.text.split(QLatin1Char('\n')).contains(kName), qPrintable(said));
        }
    }

    void everyCodingDecodesToItsLumaAtEveryReduction_data()
    {
        using namespace orvanta::testing;
        QTest::addColumn<QByteArray>("page");
        // An odd size, so that the last blocks and MCUs of each side are partial.
        const QImage namePage = renderNamePage(kName, 18, QSize(331, 173));
        for (const Coding& coding : everyCoding()) {
            QTest::newRow(coding.name.constData()) << encodeJpeg(namePage, coding.coding);
        }
        for (const QSize size : {QSize(1, 1), QSize(5, 17), QSize(17, 9), QSize(16, 16)}) {
            for (const QString& sampling :
                 {QString(), QStringLiteral("1x1,2x2,2x2"), QStringLiteral("2x1,2x2,2x2"),
                  QStringLiteral("1x2,2x2,2x2")}) {
                for (const bool progressive : {false, true}) {
                    QTest::addRow("%s %s %d x %d", progressive ? "progressive" : "baseline",
                                  qPrintable(sampling), size.width(), size.height())
                        << encodeJpeg(tinyPage(size), sampled(sampling, progressive));
                }
            }
        }
    }

    // The whole page at 1/1 to 1/8 and parts of it: the size libjpeg gives, its pixels (for
    // a file libjpeg decodes to grey itself) libjpeg's, and each part the same pixels as the
    // whole page there, read once for a file of several scans.
    void everyCodingDecodesToItsLumaAtEveryReduction()
    {
        QFETCH(QByteArray, page);
        QVERIFY(!page.isEmpty());
        DecodeMemoryBudget budget(kJpegDecodeBudgetBytes);
        GreyJpegPage grey(page, budget);
        const QImage full = grey.whole(1);
        QVERIFY(!full.isNull());
        for (const int reduction : {1, 2, 4, 8}) {
            const QImage whole = grey.whole(reduction);
            QVERIFY(!whole.isNull());
            QCOMPARE(whole.size(), QSize((full.width() + reduction - 1) / reduction,
                                         (full.height() + reduction - 1) / reduction));
            const QImage reference = orvanta::testing::libjpegGreyDecode(page, reduction);
            if (!reference.isNull()) {
                QCOMPARE(whole, reference);
            }
            const QList<QRect> parts{
                QRect(QPoint(0, 0), full.size()),
                QRect(full.width() / 5, full.height() / 3, std::max(1, full.width() / 2),
                      std::max(1, full.height() / 3)),
                QRect(full.width() / 2, full.height() - 1, std::max(1, full.width() / 2), 1),
                QRect(full.width() - 1, 0, 1, full.height()),
                // Beginning and ending on the edges of blocks and MCUs.
                QRect(16, 8, 16, 16),
                QRect(32, 0, 64, 32),
            };
            for (const QRect& part : parts) {
                const QImage region = grey.region(part, reduction);
                const QRect reduced(QPoint(part.left() / reduction, part.top() / reduction),
                                    QPoint((part.right() + reduction) / reduction - 1,
                                           (part.bottom() + reduction) / reduction - 1));
                const QRect inside = reduced & whole.rect();
                // A part outside the picture gives none.
                const QImage expected = inside.isEmpty() ? QImage() : whole.copy(inside);
                QCOMPARE(region, expected);
            }
        }
    }
};

QTEST_MAIN(TestGlyphwellCodings)
#include "tst_glyphwell_codings.moc"
