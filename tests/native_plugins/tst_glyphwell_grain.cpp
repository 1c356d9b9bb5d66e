// The text reader on name pages photographed in dim light under heavy grain.
#include "glyphwell_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using namespace orvanta::glyphwell_test;

class TestGlyphwellGrain : public QObject, ReaderTestProgram {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(folderIsReady()); }

    // A plain name page photographed in dim light under heavy grain (of a standard deviation of
    // 16 to 24 levels) holds one or two rows of print: the engine recognises a few rows, the name
    // among them, and no rows of grain. A few pages in each function.
    void aGrainyPageGivesTheEngineOnlyItsRows_data()
    {
        addGrainyPageRows({{11U, 16.0}, {11U, 20.0}});
    }

    void aGrainyPageGivesTheEngineOnlyItsRows() { readsTheGrainyPageFromItsRowsOnly(m_dir); }

    void aPageInTheHeaviestGrainGivesTheEngineOnlyItsRows_data()
    {
        addGrainyPageRows({{11U, 24.0}, {13U, 24.0}});
    }

    void aPageInTheHeaviestGrainGivesTheEngineOnlyItsRows()
    {
        readsTheGrainyPageFromItsRowsOnly(m_dir);
    }
};

QTEST_MAIN(TestGlyphwellGrain)
#include "tst_glyphwell_grain.moc"
