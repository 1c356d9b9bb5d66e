// The text reader on photographed name pages of the corpus's kinds of letterheads and forms, and
// on pages photographed turned or askew.
#include "glyphwell_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using namespace orvanta::glyphwell_test;

class TestGlyphwellPhotographedForms : public QObject, ReaderTestProgram {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(folderIsReady()); }

    // Name pages as a practice's camera photographs them (off-white paper, vignetting, grain, a
    // slight blur and tilt, baseline or progressive): one of each kind, and pages like those
    // photographed for a mass import whose names were missed. The pages are made and read one
    // after another, a few in each function.
    void namesOnPhotographedLetterheadsAndFormsAreReadExactly_data()
    {
        addCameraPageRows(
            {"letterhead_bold_02.jpg", "form_regular_03.jpg", "reported-form_regular_01.jpg"});
    }

    void namesOnPhotographedLetterheadsAndFormsAreReadExactly()
    {
        readsTheCameraPageExactly(m_dir);
    }

    // A letterhead's name at the left margin beside a logo: a filled square holding a white
    // cross, and a ring close enough to the name's first capital that the engine read the two
    // as one word ("OLEFÈVRE").
    void namesBesideALetterheadsLogoAreReadExactly_data()
    {
        addCameraPageRows({"letterhead-logo_serif_06.jpg", "letterhead-logo_serif-bold_03.jpg"});
    }

    void namesBesideALetterheadsLogoAreReadExactly() { readsTheCameraPageExactly(m_dir); }

    void namesOnPagesPhotographedTurnedOrAskewAreReadExactly_data()
    {
        addCameraPageRows({"exif_serif_10.jpg", "exif_bold_09.jpg", "perspective_serif-bold_11.jpg",
                           "perspective_regular_12.jpg"});
    }

    void namesOnPagesPhotographedTurnedOrAskewAreReadExactly() { readsTheCameraPageExactly(m_dir); }
};

QTEST_MAIN(TestGlyphwellPhotographedForms)
#include "tst_glyphwell_photographed_forms.moc"
