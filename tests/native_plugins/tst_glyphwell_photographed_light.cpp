// The text reader on photographed name pages in a light unlike the paper's: a PNG page of a
// camera's size, a soft shadow band across the name, a screen in a dark theme, a light screen
// under a lamp's glare.
#include "glyphwell_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using namespace orvanta::glyphwell_test;

class TestGlyphwellPhotographedLight : public QObject, ReaderTestProgram {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(folderIsReady()); }

    // A PNG page of a camera's 24 megapixels is decoded halved, under a screen's pixels: it is
    // still a photograph, not a window capture read in one reading.
    void namesOnPngPagesAtACamerasSizeAreReadExactly_data()
    {
        addCameraPageRows({"png-24mp_serif-bold_07.png"});
    }

    void namesOnPngPagesAtACamerasSizeAreReadExactly() { readsTheCameraPageExactly(m_dir); }

    // A soft shadow band across the name that reaches the sheet's edge, in light of 0.35 and 0.48
    // of the page's, and a screen in a dark theme, its name in light print among menu rows.
    void namesInAShadowAndOnADarkScreenAreReadExactly_data()
    {
        addCameraPageRows({"shadow_serif_02.jpg", "shadow_bold_05.jpg", "screen-dark_bold_01.jpg"});
    }

    void namesInAShadowAndOnADarkScreenAreReadExactly() { readsTheCameraPageExactly(m_dir); }

    // A light screen under a lamp's glare, its name on the window's grey selected row: the row is
    // a band of print, not a photograph to whiten with the name on it, and the name the glare
    // greys to a fifth under the row is print, not grain to whiten with the paper's.
    void namesOnASelectedRowOfAGlaringScreenAreReadExactly_data()
    {
        addCameraPageRows({"screen-glare_serif-bold_03.jpg", "screen-glare_bold_01.jpg"});
    }

    void namesOnASelectedRowOfAGlaringScreenAreReadExactly() { readsTheCameraPageExactly(m_dir); }

    // A name under a shadow band whose look at the page read another accent on a letter than its
    // closer readings did ("Zoë" at 8 px, "Zoé" at 14 and 22): the accent the engine is surer of
    // stays.
    void accentsReadDifferentlyCloserInAShadowAreTheSurerOnes_data()
    {
        addCameraPageRows({"shadow_serif_10.jpg"});
    }

    void accentsReadDifferentlyCloserInAShadowAreTheSurerOnes()
    {
        readsTheCameraPageExactly(m_dir);
    }
};

QTEST_MAIN(TestGlyphwellPhotographedLight)
#include "tst_glyphwell_photographed_light.moc"
