// The text reader on name pages photographed in dim light under heavy grain of other seeds.
#include "glyphwell_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using namespace orvanta::glyphwell_test;

class TestGlyphwellGrainOtherSeeds : public QObject, ReaderTestProgram {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(folderIsReady()); }

    // A plain name page photographed in dim light under heavy grain (of a standard deviation of
    // 16 to 24 levels) holds one or two rows of print: the engine recognises a few rows, the name
    // among them, and no rows of grain. A few pages in each function.
    void aGrainyPageOfAnotherSeedGivesTheEngineOnlyItsRows_data()
    {
        addGrainyPageRows({{15U, 16.0}, {15U, 20.0}, {15U, 24.0}});
    }

    void aGrainyPageOfAnotherSeedGivesTheEngineOnlyItsRows()
    {
        readsTheGrainyPageFromItsRowsOnly(m_dir);
    }

    void aGrainyPageOfAThirdSeedGivesTheEngineOnlyItsRows_data()
    {
        addGrainyPageRows({{16U, 16.0}, {16U, 20.0}, {16U, 24.0}});
    }

    void aGrainyPageOfAThirdSeedGivesTheEngineOnlyItsRows()
    {
        readsTheGrainyPageFromItsRowsOnly(m_dir);
    }
};

QTEST_MAIN(TestGlyphwellGrainOtherSeeds)
#include "tst_glyphwell_grain_other_seeds.moc"
