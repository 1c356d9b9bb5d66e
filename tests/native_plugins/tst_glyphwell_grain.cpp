// The text reader on name pages photographed in dim light under heavy grain.
#include "glyphwell_test_support.h"

#include "outside_plugins/glyphwell/text_recognizer.h"
#include "testing/pictures/camera_pages.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using namespace orvanta::glyphwell_test;

class TestGlyphwellGrain : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    static void addGrainRows(const QList<QPair<quint32, qreal>>& pages)
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<qreal>("grainSigma");
        for (const auto& [seed, sigma] : pages) {
            QTest::addRow("seed %u, grain of sigma %.0f", seed, sigma) << seed << sigma;
        }
    }

    void givesTheEngineOnlyTheGrainyPagesRows()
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

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
    }

    // A plain name page photographed in dim light under heavy grain (of a standard deviation of
    // 16 to 24 levels) holds one or two rows of print: the engine recognises a few rows, the name
    // among them, and no rows of grain. A few pages in each function.
    void aGrainyPageGivesTheEngineOnlyItsRows_data()
    {
        addGrainRows({{11U, 16.0}, {11U, 20.0}, {11U, 24.0}, {13U, 24.0}});
    }

    void aGrainyPageGivesTheEngineOnlyItsRows() { givesTheEngineOnlyTheGrainyPagesRows(); }

    void aGrainyPageOfAnotherSeedGivesTheEngineOnlyItsRows_data()
    {
        addGrainRows({{15U, 16.0}, {15U, 20.0}, {15U, 24.0}});
    }

    void aGrainyPageOfAnotherSeedGivesTheEngineOnlyItsRows()
    {
        givesTheEngineOnlyTheGrainyPagesRows();
    }

    void aGrainyPageOfAThirdSeedGivesTheEngineOnlyItsRows_data()
    {
        addGrainRows({{16U, 16.0}, {16U, 20.0}, {16U, 24.0}});
    }

    void aGrainyPageOfAThirdSeedGivesTheEngineOnlyItsRows()
    {
        givesTheEngineOnlyTheGrainyPagesRows();
    }
};

QTEST_MAIN(TestGlyphwellGrain)
#include "tst_glyphwell_grain.moc"
