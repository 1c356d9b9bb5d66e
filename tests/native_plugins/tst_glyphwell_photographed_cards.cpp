// The text reader on photographed name pages of the corpus's kinds of cards, labels and pages
// holding a name alone.
#include "glyphwell_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using namespace orvanta::glyphwell_test;

class TestGlyphwellPhotographedCards : public QObject, ReaderTestProgram {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(folderIsReady()); }

    // Name pages as a practice's camera photographs them (off-white paper, vignetting, grain, a
    // slight blur and tilt, baseline or progressive): one of each kind, and pages like those
    // photographed for a mass import whose names were missed. The pages are made and read one
    // after another, a few in each function.
    void namesOnPhotographedCardsAndLabelsAreReadExactly_data()
    {
        addCameraPageRows({"card_regular_03.jpg", "label_regular_01.jpg"});
    }

    void namesOnPhotographedCardsAndLabelsAreReadExactly() { readsTheCameraPageExactly(m_dir); }

    void namesAloneOnPhotographedPagesAreReadExactly_data()
    {
        addCameraPageRows({"alone_regular_03.jpg"});
    }

    void namesAloneOnPhotographedPagesAreReadExactly() { readsTheCameraPageExactly(m_dir); }

    void namesOnPhotographedSmallCardsAreReadExactly_data()
    {
        addCameraPageRows({"reported-small-card_bold_01.jpg", "reported-small-card_bold_03.jpg",
                           "reported-alone_regular_03.jpg"});
    }

    void namesOnPhotographedSmallCardsAreReadExactly() { readsTheCameraPageExactly(m_dir); }

    // A small bold card whose name is a little smaller than its date: read closer though a look
    // at a quarter of the page read it almost at the smaller of the closer sizes, and in French,
    // its cedilla, its acute accent and its diaeresis kept.
    void accentsOfNamesOnPhotographedSmallCardsAreKept_data()
    {
        addCameraPageRows({"reported-small-card_bold_04.jpg"});
    }

    void accentsOfNamesOnPhotographedSmallCardsAreKept() { readsTheCameraPageExactly(m_dir); }

    // The same card photographed again, where the engine reads the i beside its own diaeresis
    // ("Éloïise", "Éloiïse").
    void aDiaeresisReadBesideItsIOnASmallCardIsReadOnce_data()
    {
        addCameraPageRowsInSeeds({{"reported-small-card_bold_04.jpg", 6}});
    }

    void aDiaeresisReadBesideItsIOnASmallCardIsReadOnce()
    {
        readsTheCameraPageInItsSeedExactly(m_dir);
    }
};

QTEST_MAIN(TestGlyphwellPhotographedCards)
#include "tst_glyphwell_photographed_cards.moc"
