// The text reader on photographed name pages of the corpus's kinds of letters.
#include "glyphwell_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using namespace orvanta::glyphwell_test;

class TestGlyphwellPhotographedLetters : public QObject, ReaderTestProgram {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(folderIsReady()); }

    // Name pages as a practice's camera photographs them (off-white paper, vignetting, grain, a
    // slight blur and tilt, baseline or progressive): one of each kind, and pages like those
    // photographed for a mass import whose names were missed. The pages are made and read one
    // after another, a few in each function.
    void namesAtTheTopOfPhotographedLettersInLargePrintAreReadExactly_data()
    {
        addCameraPageRows(
            {"letter-top-large_serif_02.jpg", "reported-letter-top-large_bold_01.jpg"});
    }

    void namesAtTheTopOfPhotographedLettersInLargePrintAreReadExactly()
    {
        readsTheCameraPageExactly(m_dir);
    }

    void namesAtTheTopOfPhotographedLettersInSmallPrintAreReadExactly_data()
    {
        addCameraPageRows({"letter-top-small_regular_01.jpg"});
    }

    void namesAtTheTopOfPhotographedLettersInSmallPrintAreReadExactly()
    {
        readsTheCameraPageExactly(m_dir);
    }

    void namesLowerOnPhotographedLettersAreReadExactly_data()
    {
        addCameraPageRows({"letter-middle_regular_01.jpg", "letter-bottom_regular_01.jpg"});
    }

    void namesLowerOnPhotographedLettersAreReadExactly() { readsTheCameraPageExactly(m_dir); }
};

QTEST_MAIN(TestGlyphwellPhotographedLetters)
#include "tst_glyphwell_photographed_letters.moc"
