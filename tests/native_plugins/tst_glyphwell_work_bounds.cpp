// The work one page may cost the text reader, whatever it holds: decodes, pictures given to the
// engine, rows recognised.
#include "glyphwell_test_support.h"

#include "testing/pictures/jpeg_coding.h"
#include "testing/pictures/print_pages.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using namespace orvanta::glyphwell_test;

class TestGlyphwellWorkBounds : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
    }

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
};

QTEST_MAIN(TestGlyphwellWorkBounds)
#include "tst_glyphwell_work_bounds.moc"
