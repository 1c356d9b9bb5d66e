// The text reader on photographed name pages of the corpus: cards whose names were missed, PNG
// pages, and a page beside a colour photograph.
#include "glyphwell_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using namespace orvanta::glyphwell_test;

class TestGlyphwellPhotographed : public QObject, ReaderTestProgram {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(folderIsReady()); }

    // Name pages as a practice's camera photographs them (off-white paper, vignetting, grain, a
    // slight blur and tilt, baseline or progressive): one of each kind, and pages like those
    // photographed for a mass import whose names were missed. The pages are made and read one
    // after another, a few in each function.
    void namesOnPhotographedReportedCardsAreReadExactly_data()
    {
        addCameraPageRows({"reported-card_bold_01.jpg", "reported-card_bold_02.jpg",
                           "reported-alone_regular_01.jpg"});
    }

    void namesOnPhotographedReportedCardsAreReadExactly() { readsTheCameraPageExactly(m_dir); }

    void namesOnPhotographedPngPagesAreReadExactly_data()
    {
        addCameraPageRows({"png_bold_05.png", "png_serif_06.png"});
    }

    void namesOnPhotographedPngPagesAreReadExactly() { readsTheCameraPageExactly(m_dir); }

    void namesBesideAPhotographInColourAreReadExactly_data()
    {
        addCameraPageRows({"photograph-colour_serif-bold_27.jpg"});
    }

    void namesBesideAPhotographInColourAreReadExactly() { readsTheCameraPageExactly(m_dir); }
};

QTEST_MAIN(TestGlyphwellPhotographed)
#include "tst_glyphwell_photographed.moc"
