// The work one page may cost the text reader, whatever it holds: decodes, pictures given to the
// engine, rows recognised.
#include "glyphwell_test_support.h"

#include "outside_plugins/glyphwell/reading_budget.h"
#include "outside_plugins/glyphwell/text_recognizer.h"
#include "testing/pictures/jpeg_coding.h"
#include "testing/pictures/print_pages.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using namespace orvanta::glyphwell_test;

namespace {

// A date in large print (capitals `dateCapHeightPx` high) above `rows` short references in
// small print (`smallCapHeightPx`), centred on light paper.
QImage renderDateAboveReferences(qreal dateCapHeightPx, qreal smallCapHeightPx, int rows,
                                 QSize size)
{
    using namespace orvanta::testing;
    QImage page(size, QImage::Format_RGB32);
    page.fill(QColor(246, 244, 238));
    QPainter painter(&page);
    painter.setPen(QColor(30, 30, 34));
    painter.setFont(printFont(PrintFace::Sans, dateCapHeightPx));
    const qreal top = size.height() * 0.25;
    painter.drawText(QRectF(0, top, size.width(), dateCapHeightPx * 2), Qt::AlignCenter,
                     QStringLiteral("14/05/2024"));
    painter.setFont(printFont(PrintFace::Sans, smallCapHeightPx));
    for (int row = 0; row < rows; ++row) {
        painter.drawText(
            QRectF(0, top + dateCapHeightPx * 3 + row * smallCapHeightPx * 2.5, size.width(),
                   smallCapHeightPx * 2),
            Qt::AlignCenter,
            QStringLiteral("Réf. %1 %2").arg(1234 + row * 1111).arg(runningLine(row, 1)));
    }
    painter.end();
    return page;
}

} // namespace

class TestGlyphwellWorkBounds : public QObject, ReaderTestProgram {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(folderIsReady()); }

    // Whatever a page holds, reading it costs a bounded work: at most two decodes of its file
    // (the whole page once, and the rows of every part read closer once), at most eight pictures
    // given to the engine (those it is only asked to lay out included), of at most 7 megapixels
    // in all, and at most 32 rows of text recognised, 420 heights of their print wide in all,
    // whatever its file type. Each bound is met by a row below: the widths by a page full of
    // print and letters of long rows, the rows by a grid of short words in large print, the
    // pictures by grids of short words in small print (each read again closer), the decodes by
    // a strip of a hundred megapixels and a progressive file of the most scans accepted; a file
    // of more scans is refused, its reason said, without the time its decode would take. The
    // pages are made and read a few in each function.
    void aPageCostsABoundedWorkWhateverItHolds_data()
    {
        using namespace orvanta::testing;
        addPageCostColumns();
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
    }

    void aPageCostsABoundedWorkWhateverItHolds() { readsThePageWithinABoundedWork(m_dir); }

    void aPageOfShortWordsCostsABoundedWork_data()
    {
        using namespace orvanta::testing;
        addPageCostColumns();
        const QSize camera(6000, 4000);
        QTest::newRow("24 MP of short words scattered on a grid")
            << encodeJpeg(renderScatteredWords(14, 15, 30, camera)) << QString() << false;
        QTest::newRow("24 MP of short words in large print on a grid")
            << encodeJpeg(renderScatteredWords(12, 16, 60, camera)) << QString() << false;
        QTest::newRow("24 MP of 3 x 12 short words in small print")
            << encodeJpeg(renderScatteredWords(3, 12, 30, camera)) << QString() << false;
    }

    void aPageOfShortWordsCostsABoundedWork() { readsThePageWithinABoundedWork(m_dir); }

    void aPageOfShortWordsInSmallPrintCostsABoundedWork_data()
    {
        using namespace orvanta::testing;
        addPageCostColumns();
        const QSize camera(6000, 4000);
        QTest::newRow("24 MP of 4 x 10 short words in small print")
            << encodeJpeg(renderScatteredWords(4, 10, 30, camera)) << QString() << false;
        // Each word read again closer is read with the rows of finer print around it.
        QTest::newRow("24 MP of 3 x 12 short words amid finer print")
            << encodeJpeg(renderWordsAmidFinePrint(3, 12, 30, 18, camera)) << QString() << false;
    }

    void aPageOfShortWordsInSmallPrintCostsABoundedWork() { readsThePageWithinABoundedWork(m_dir); }

    // A page saved as PNG at a camera's size is looked at as a JPEG page is, each look within
    // a look's share of the page: a page full of print is recognised in at most two looks'
    // rows and widths.
    void aPhotographedPngPageIsLookedAtWithinALooksShare()
    {
        const QString path = m_dir.filePath(QStringLiteral("photographed.png"));
        QVERIFY(
            writeBytes(path, pngBytes(orvanta::testing::renderDensePage(24, QSize(4000, 3000)))));
        TextRecognizer recognizer;
        ReadingWork work;
        const RecognizedText recognized = recognizer.recognizeFile(path, &work);
        QCOMPARE(recognized.status, RecognizedText::Status::Read);
        const QString counts = QStringLiteral("%1 pictures, %2 rows of %3 widths recognised")
                                   .arg(work.engineReadings)
                                   .arg(work.recognizedRows)
                                   .arg(work.recognizedRowWidths, 0, 'f', 0);
        QVERIFY2(work.engineReadings >= 1 && work.engineReadings <= 2, qPrintable(counts));
        QVERIFY2(work.recognizedRows <= work.engineReadings * kWholeLookShare.rows,
                 qPrintable(counts));
        QVERIFY2(work.recognizedRowWidths <= work.engineReadings * kWholeLookShare.widths,
                 qPrintable(counts));
        // Its looks recognise print.
        QVERIFY2(work.recognizedRowWidths >= kWholeLookShare.widths, qPrintable(counts));
    }

    // Where the looks found no name and the page was laid out once more for the rows they
    // passed over, the closer readings take only the pictures left: three references in small
    // print under a date, each wanting two, get five.
    void aPageLaidOutOnceMoreLeavesTheCloserReadingsFewerPictures_data()
    {
        addPageCostColumns();
        QTest::newRow("24 MP date above 3 references in small print")
            << orvanta::testing::encodeJpeg(
                   renderDateAboveReferences(160, 28, 3, QSize(6000, 4000)))
            << QStringLiteral("14/05/2024") << false;
    }

    void aPageLaidOutOnceMoreLeavesTheCloserReadingsFewerPictures()
    {
        readsThePageWithinABoundedWork(m_dir);
    }
};

QTEST_MAIN(TestGlyphwellWorkBounds)
#include "tst_glyphwell_work_bounds.moc"
