// The image-processing test page: the back-end switch as the page shows it, and runs on the
// shipped samples through the real analysis and text recognition plug-ins.
#include "engine/plugin_registry.h"
#include "native_plugins/lumacheck/linux/lumacheck_plugin.h"
#include "outside_plugins/glyphwell/glyphwell_plugin.h"
#include "platform/navigation/navigator.h"
#include "src/core/di/injection_container.h"
#include "src/developer_pages/image_processing/image_processing_result_dialog.h"
#include "src/developer_pages/image_processing/image_processing_result_texts.h"
#include "src/developer_pages/image_processing/image_processing_test_helper.h"
#include "src/developer_pages/image_processing/page_test_image_processing.h"
#include "src/developer_pages/image_processing/test_run_folder.h"
#include "src/developer_pages/test_userstory.h"
#include "src/features/image_processing/ocr/data/datasources/mac_ocr_data_source_impl.h"
#include "src/features/image_processing/ocr/data/datasources/win_ocr_data_source_impl.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "testing/screenshots.h"
#include "tests/features/patient/patient_test_support.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <typeinfo>

using namespace orvanta;
using Section = PageTestImageProcessing::Section;

// Opens the test page in a real navigator window, works its boxes and buttons with key and mouse
// events, and reads the outcome from the labels of the dialog or error sheet that follows. A
// typical run goes from openPage() through a click on a section's button to awaitDialog(). The two
// plug-ins are registered once in initTestCase(), while init() builds the fixture, the
// registrations and the navigator anew for each test and cleanup() takes them down. The last tests
// need no page: they check the average text, the analysis card and the run folder directly.
Q_DECLARE_METATYPE(ImageSplitAnalysisResult)

namespace {

const QString kUser = QStringLiteral("user-1");

// Searches the whole tree below the parent, at any depth, and keeps the order in which the widgets
// sit there. Tests compare the complete list, so a card added, lost or moved makes them fail.
QStringList labelTexts(QWidget* parent, const QString& objectName)
{
    QStringList texts;
    for (QLabel* label : parent->findChildren<QLabel*>(objectName)) {
        texts.append(label->text());
    }
    return texts;
}

// Lists what is left under the base folder of the runs; an empty list means that the runs removed
// their copies. The dot entries are filtered out because they would keep the list from ever being
// empty, and hidden folders are included so that none is missed.
QStringList runFolders()
{
    return QDir(TestRunFolder::baseFolder())
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class TestPageTestImageProcessing : public QObject {
    Q_OBJECT

private:
    PluginRegistry m_registry;
    QTemporaryDir m_dir;
    std::unique_ptr<testing::PatientFeatureFixture> m_fixture;
    std::unique_ptr<Navigator> m_navigator;
    // The navigator is the parent and deletes this widget; the QPointer turns null then instead of
    // dangling.
    QPointer<QWidget> m_home;

    // Returns null when the page on top is of another type, so callers check the result before
    // using it.
    PageTestImageProcessing* openPage()
    {
        // A QCoro task starts running at once, up to its first suspension. The page can therefore
        // be read from the navigator right after this call, without waiting for the task to
        // finish.
        QCoro::Task<> opening = openPageTestImageProcessing(m_home);
        Q_UNUSED(opening);
        auto* page = qobject_cast<PageTestImageProcessing*>(m_navigator->currentPage());
        return page;
    }

    // Polls for up to a minute, as a run does real analysis and recognition work. A timeout
    // records a failure and returns null, and the caller's QVERIFY then ends the test before the
    // pointer is used.
    ImageProcessingResultDialog* awaitDialog(const QString& title)
    {
        ImageProcessingResultDialog* found = nullptr;
        // On failure the QTRY macro executes a plain return, which would not compile in a function
        // that returns a pointer. The outer lambda takes that return; the inner one is evaluated
        // again at each poll.
        [&]() {
            QTRY_VERIFY_WITH_TIMEOUT(
                [&]() {
                    for (auto* dialog : m_navigator->findChildren<ImageProcessingResultDialog*>()) {
                        // The title tells the kinds of dialog apart, and the visibility test skips
                        // one that is closed but not yet deleted. Both matter when a second run
                        // starts just after the first dialog was closed.
                        if (dialog->isVisible() && dialog->titleLabel()->text() == title) {
                            found = dialog;
                            return true;
                        }
                    }
                    return false;
                }(),
                60000);
        }();
        return found;
    }

    // Home selects the first entry and End the last. Going through the keyboard makes the box emit
    // activated as it does for a user, which setCurrentIndex() would not do.
    void choose(QComboBox* box, Qt::Key key)
    {
        box->setFocus();
        QTest::keyClick(box, key);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Registered once for the whole run, before a page exists, so that the samples go through
        // the actual plug-ins and not through a fallback.
        LumacheckPlugin::registerWithRegistrar(
            m_registry.registrarForPlugin(QStringLiteral("LumacheckPlugin")).get());
        GlyphwellPlugin::registerWithRegistrar(
            m_registry.registrarForPlugin(QStringLiteral("GlyphwellPlugin")).get());
    }

    void init()
    {
        m_fixture = std::make_unique<testing::PatientFeatureFixture>();
        QVERIFY(m_fixture->isListening());
        // Run again for each test, after the fixture is made, so that a back end switched in one
        // test does not carry over: tests that do not choose expect MAC in both boxes.
        orvanta::waitFor(initFeatureImageProcessingOcr());
        orvanta::waitFor(initFeatureImageProcessingAnalysis());
        m_navigator = std::make_unique<Navigator>();
        m_navigator->resize(1280, 900);
        m_home = new QWidget(m_navigator.get());
        // The home widget is the bottom of the stack, so a depth of 1 later means that the test
        // page was closed.
        QCoro::Task<QVariant> pushing = m_navigator->push(m_home);
        Q_UNUSED(pushing);
        m_navigator->show();
        // Key and mouse events, visibility checks and screenshots need a window that is really on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get()));
    }

    void cleanup()
    {
        // The chooser is set on the class, not on a page, and would outlive the test. One of them
        // refers to a local variable of its test, so it must not stay installed.
        PageTestImageProcessing::setFilesChooser({});
        // The pages go before the fixture, so no widget outlives the services and the server it
        // was working with.
        m_navigator.reset();
        m_fixture.reset();
    }

    void theSwitchStaysWhenThePageIsOpenedAgain()
    {
        PageTestImageProcessing* page = openPage();
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("Tests Image Processing"));
        QCOMPARE(page->ocrImplementationBox()->currentText(), QStringLiteral("MAC"));
        QCOMPARE(page->analysisImplementationBox()->currentText(), QStringLiteral("MAC"));
        QCOMPARE(page->analysisImplementationBox()->count(), 3);
        QCOMPARE(page->analysisImplementationBox()->itemText(0), QStringLiteral("PORTABLE"));
        QVERIFY(testing::saveScreenshot(m_navigator.get(), QStringLiteral("image_tests_page.png")));

        // With PORTABLE as entry 0 of three, Home moves the box from MAC to PORTABLE; End moves
        // the text box from MAC to WINDOWS.
        choose(page->analysisImplementationBox(), Qt::Key_Home);
        choose(page->ocrImplementationBox(), Qt::Key_End);
        QCOMPARE(page->testHelper()->imageAnalysisImplementation(),
                 ImageAnalysisImplementationType::portable);
        QCOMPARE(page->testHelper()->ocrImplementation(), OcrImplementationType::windows);

        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        // Waits for the stack to shrink to the home widget, so that the next page is a new one and
        // not the page being closed.
        QTRY_COMPARE(m_navigator->depth(), 1);

        PageTestImageProcessing* reopened = openPage();
        QVERIFY(reopened);
        QCOMPARE(reopened->analysisImplementationBox()->currentText(), QStringLiteral("PORTABLE"));
        QCOMPARE(reopened->ocrImplementationBox()->currentText(), QStringLiteral("WINDOWS"));
        // The box text shows only what the page displays; the type of the registered source shows
        // that the switch reached the locator.
        const auto source = sl().get<IOcrRemoteDataSource>();
        QVERIFY(typeid(*source) == typeid(WinOcrDataSourceImpl));

        choose(reopened->analysisImplementationBox(), Qt::Key_End);
        QCOMPARE(reopened->analysisImplementationBox()->currentText(), QStringLiteral("WINDOWS"));
        QVERIFY(testing::saveScreenshot(m_navigator.get(),
                                        QStringLiteral("image_tests_page_switched.png")));
    }

    // The four analysis samples through the native analysis plug-in.
    void anAnalysisBatchOnTheSamples()
    {
        PageTestImageProcessing* page = openPage();
        QVERIFY(page);
        // The section is needed to find the button, because the matching section has one with the
        // same text.
        QTest::mouseClick(page->button(Section::analysis, QStringLiteral("Test - Lot (4 images)")),
                          Qt::LeftButton);
        ImageProcessingResultDialog* dialog =
            awaitDialog(ImageProcessingResultDialog::kAnalysisBatchTitle);
        QVERIFY(dialog);
        QCOMPARE(dialog->cardCount(), 4);
        // The numbers start at 1 and follow the order of the samples, so a batch that mixed up its
        // pictures would fail here.
        QCOMPARE(labelTexts(dialog, QStringLiteral("RowTitle")),
                 (QStringList{QStringLiteral("Image 1: test_batch_bright_image.png"),
                              QStringLiteral("Image 2: test_batch_dark_image.jpg"),
                              QStringLiteral("Image 3: test_batch_normal_image.jpg"),
                              QStringLiteral("Image 4: test_batch_uniform_image.jpg")}));
        // Read together with the titles: the bright, dark and uniform pictures are to be split,
        // and the normal one, third in the list, is not.
        QCOMPARE(labelTexts(dialog, QStringLiteral("SplitLine")),
                 (QStringList{QStringLiteral("Split: true"), QStringLiteral("Split: true"),
                              QStringLiteral("Split: false"), QStringLiteral("Split: true")}));
        QVERIFY(dialog->shownTexts().contains(QStringLiteral("Nombre d'images: 4")));
        // The copies went with the run.
        QVERIFY2(runFolders().isEmpty(), qPrintable(runFolders().join(u' ')));
        QVERIFY(testing::saveScreenshot(m_navigator.get(),
                                        QStringLiteral("image_tests_analysis_batch.png")));
        QTest::mouseClick(dialog->button(QStringLiteral("Fermer")), Qt::LeftButton);
        // A closed dialog can stay in the object tree for a while, and findChildren() also returns
        // hidden ones, hence the wait.
        QTRY_VERIFY(m_navigator->findChildren<ImageProcessingResultDialog*>().isEmpty());
    }

    // The text batch: the raw text through the recognition plug-in, then the matching against
    // the patient list.
    void aRecognitionBatchOnTheSamples()
    {
        m_fixture->signInAs(kUser);
        // The arguments are first name, then last name, while the dialog shows the last name
        // first: Bastien, Bernard appears as Bernard Bastien.
        m_fixture->server().addPatient(kUser, QStringLiteral("Bastien"), QStringLiteral("Bernard"));
        m_fixture->server().addPatient(kUser, QStringLiteral("Claire"), QStringLiteral("Petit"));
        m_fixture->server().addPatient(kUser, QStringLiteral("Olivier"), QStringLiteral("Roux"));
        const auto list = AppScope::instance().read(patientListNotifierProvider());
        // Waits until the list has loaded, so that the matching has patients to compare with and
        // does not start on a list that is still loading.
        QTRY_VERIFY(list->state().hasData());

        PageTestImageProcessing* page = openPage();
        QVERIFY(page);
        QTest::mouseClick(
            page->button(Section::rawText, QStringLiteral("Test OCR - Lot (4 images)")),
            Qt::LeftButton);
        ImageProcessingResultDialog* raw = awaitDialog(ImageProcessingResultDialog::kOcrBatchTitle);
        QVERIFY(raw);
        QCOMPARE(raw->cardCount(), 4);
        const QStringList texts = labelTexts(raw, QStringLiteral("ResultText"));
        // Ends the test on a wrong count before at(0) and at(3) are read, since at() needs an
        // index in range.
        QCOMPARE(texts.size(), 4);
        // Looks for the name inside the text, as recognition may return more than the name. The
        // message prints the full text, without which a failed reading would be hard to
        // understand.
        QVERIFY2(texts.at(0).contains(QStringLiteral("BERNARD Bastien")), qPrintable(texts.at(0)));
        QVERIFY2(texts.at(3).contains(QStringLiteral("ROUX Olivier")), qPrintable(texts.at(3)));
        QVERIFY(testing::saveScreenshot(m_navigator.get(),
                                        QStringLiteral("image_tests_ocr_batch.png")));
        QTest::mouseClick(raw->button(QStringLiteral("Fermer")), Qt::LeftButton);

        // The raw dialog may still be closing at this point; awaitDialog() is not misled, because
        // it looks for the title of the matching dialog.
        QTest::mouseClick(page->button(Section::matching, QStringLiteral("Test - Lot (4 images)")),
                          Qt::LeftButton);
        ImageProcessingResultDialog* matching =
            awaitDialog(ImageProcessingResultDialog::kMatchingBatchTitle);
        QVERIFY(matching);
        QCOMPARE(matching->cardCount(), 4);
        const QStringList shown = matching->shownTexts();
        // Three of the four pictures find their patient. The names were read as on the pictures,
        // such as BERNARD Bastien, so letter case must not stand in the way of a match.
        QVERIFY(shown.contains(QStringLiteral("Bernard Bastien")));
        QVERIFY(shown.contains(QStringLiteral("Petit Claire")));
        QVERIFY(shown.contains(QStringLiteral("Roux Olivier")));
        // Nina Leroy is not a patient.
        QVERIFY(shown.contains(ImageProcessingResultTexts::kNoPatient));
        QVERIFY(runFolders().isEmpty());
        QVERIFY(testing::saveScreenshot(m_navigator.get(),
                                        QStringLiteral("image_tests_matching_batch.png")));
    }

    void aTextBatchWithTheWindowsBackEndShowsNoCard()
    {
        PageTestImageProcessing* page = openPage();
        QVERIFY(page);
        // Set through the helper and not the box, so the next check also shows that the box
        // follows a change made elsewhere.
        page->testHelper()->setOcrImplementation(OcrImplementationType::windows);
        QCOMPARE(page->ocrImplementationBox()->currentText(), QStringLiteral("WINDOWS"));
        QTest::mouseClick(
            page->button(Section::rawText, QStringLiteral("Test OCR - Lot (4 images)")),
            Qt::LeftButton);
        ImageProcessingResultDialog* dialog =
            awaitDialog(ImageProcessingResultDialog::kOcrBatchTitle);
        QVERIFY(dialog);
        // A picture without recognised text gets no card but still counts as processed: no cards,
        // yet four pictures in the summary.
        QCOMPARE(dialog->cardCount(), 0);
        QVERIFY(dialog->shownTexts().contains(QStringLiteral("Nombre d'images: 4")));
    }

    void aSingleRunShowsTheBareSampleName()
    {
        PageTestImageProcessing* page = openPage();
        QVERIFY(page);
        QTest::mouseClick(page->button(Section::analysis, QStringLiteral("Test - Image sombre")),
                          Qt::LeftButton);
        // A single analysis uses the batch dialog with one card, whereas a single matching has a
        // dialog of its own.
        ImageProcessingResultDialog* dialog =
            awaitDialog(ImageProcessingResultDialog::kAnalysisBatchTitle);
        QVERIFY(dialog);
        QCOMPARE(dialog->cardCount(), 1);
        QCOMPARE(labelTexts(dialog, QStringLiteral("RowTitle")),
                 QStringList{QStringLiteral("Image 1: dark_image.jpg")});
        QCOMPARE(labelTexts(dialog, QStringLiteral("SplitLine")),
                 QStringList{QStringLiteral("Split: true")});
        const QStringList shown = dialog->shownTexts();
        QVERIFY(shown.contains(QStringLiteral("Nombre d'images: 1")));
        // One picture: the average is the total, with a decimal.
        QString total;
        for (const QString& text : shown) {
            if (text.startsWith(QStringLiteral("Durée totale: "))) {
                // The prefix is 14 characters long and the last two are the unit: "Durée totale:
                // 412ms" leaves "412", and the average must then read "412.0ms". Taking the total
                // from the dialog avoids depending on how long the run took.
                total = text.mid(14).chopped(2);
            }
        }
        // Without this a missing total line would show up only as a puzzling mismatch in the
        // average.
        QVERIFY(!total.isEmpty());
        QVERIFY(shown.contains(QStringLiteral("Durée moyenne par image: ") + total +
                               QStringLiteral(".0ms")));
        QVERIFY(runFolders().isEmpty());
        QVERIFY(testing::saveScreenshot(m_navigator.get(),
                                        QStringLiteral("image_tests_analysis_single.png")));
    }

    void aSingleMatchingRunShowsItsOwnDialog()
    {
        PageTestImageProcessing* page = openPage();
        QVERIFY(page);
        QTest::mouseClick(page->button(Section::matching, QStringLiteral("Test - Bonne qualité")),
                          Qt::LeftButton);
        ImageProcessingResultDialog* dialog =
            awaitDialog(ImageProcessingResultDialog::kMatchingSingleTitle);
        QVERIFY(dialog);
        const QStringList shown = dialog->shownTexts();
        QVERIFY(shown.contains(QStringLiteral("Image: good_quality.png (Bonne qualité)")));
        // The name read from the picture is shown even though no patient is matched to it.
        QVERIFY(shown.contains(QStringLiteral("DUPONT Xavier")));
        // Nobody is signed in: the patient list failed, so nobody is matched.
        QVERIFY(shown.contains(ImageProcessingResultTexts::kNoPatient));
        QVERIFY(testing::saveScreenshot(m_navigator.get(),
                                        QStringLiteral("image_tests_matching_single.png")));
    }

    void theWindowsAnalysisEndsOnTheErrorSheet()
    {
        PageTestImageProcessing* page = openPage();
        QVERIFY(page);
        // This source throws when it runs, so the click must lead to the error sheet.
        page->testHelper()->setImageAnalysisImplementation(
            ImageAnalysisImplementationType::windows);
        QTest::mouseClick(page->button(Section::analysis, QStringLiteral("Test - Image claire")),
                          Qt::LeftButton);
        QTRY_VERIFY(m_navigator->findChild<TestBottomSheet*>(TestUserstory::kErrorSheetName));
        QVERIFY(m_navigator->findChildren<ImageProcessingResultDialog*>().isEmpty());
        // The run folder has to go on the failing path as well, not just after a result.
        QVERIFY(runFolders().isEmpty());
        QVERIFY(testing::saveScreenshot(m_navigator.get(),
                                        QStringLiteral("image_tests_error_sheet.png")));
    }

    void pickedFilesRunWithTheirOwnNames()
    {
        const QString first = m_dir.filePath(QStringLiteral("black.jpg"));
        const QString second = m_dir.filePath(QStringLiteral("white.png"));
        QImage black(320, 240, QImage::Format_RGB32);
        black.fill(Qt::black);
        QVERIFY(black.save(first));
        QImage white(320, 240, QImage::Format_RGB32);
        white.fill(Qt::white);
        QVERIFY(white.save(second));
        // Stands in for the file dialog, which a test cannot operate. The paths are captured by
        // value because the chooser is stored beyond this statement; a lambda coroutine reads them
        // from the lambda object, and this one returns without suspending first.
        PageTestImageProcessing::setFilesChooser(
            [first, second](QWidget*) -> QCoro::Task<QStringList> {
                co_return QStringList{first, second};
            });
        PageTestImageProcessing* page = openPage();
        QVERIFY(page);
        QTest::mouseClick(page->button(Section::analysis, QStringLiteral("Sélectionner fichiers")),
                          Qt::LeftButton);
        ImageProcessingResultDialog* dialog =
            awaitDialog(ImageProcessingResultDialog::kAnalysisBatchTitle);
        QVERIFY(dialog);
        // The cards show the names of the picked files, in the order in which the chooser returned
        // them.
        QCOMPARE(labelTexts(dialog, QStringLiteral("RowTitle")),
                 (QStringList{QStringLiteral("Image 1: black.jpg"),
                              QStringLiteral("Image 2: white.png")}));
    }

    void cancellingTheFileDialogDoesNothing()
    {
        bool asked = false;
        // An empty list is what a cancelled dialog returns. The flag is captured by reference so
        // that the test can tell "asked and cancelled" from "never asked".
        PageTestImageProcessing::setFilesChooser([&asked](QWidget*) -> QCoro::Task<QStringList> {
            asked = true;
            co_return QStringList{};
        });
        PageTestImageProcessing* page = openPage();
        QVERIFY(page);
        QTest::mouseClick(page->button(Section::cleaning, QStringLiteral("Sélectionner fichiers")),
                          Qt::LeftButton);
        QTRY_VERIFY(asked);
        // Gives the page a chance to react to the empty answer; checking straight away could pass
        // before a wrongly opened dialog appears.
        QCoreApplication::processEvents();
        QVERIFY(m_navigator->findChildren<ImageProcessingResultDialog*>().isEmpty());
        QVERIFY(m_navigator->findChildren<TestBottomSheet*>().isEmpty());
    }

    void averages_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<QString>("expected");
        // The values are cast to qint64 because a row entry must have exactly the type of its
        // column. The plain literal becomes a QString read as UTF-8, which keeps the accent.
        QTest::newRow("one picture") << qint64(412) << 1 << "Durée moyenne par image: 412.0ms";
        QTest::newRow("four pictures") << qint64(1000) << 4 << "Durée moyenne par image: 250.0ms";
        // 250 / 3 is printed with the digits of the double, not rounded to a fixed number of
        // decimals, while a whole result such as 1000 / 4 still ends in ".0".
        QTest::newRow("thirds") << qint64(250) << 3
                                << "Durée moyenne par image: 83.33333333333333ms";
        // 3 / 2 must give 1.5; an integer division would give 1.
        QTest::newRow("a half") << qint64(3) << 2 << "Durée moyenne par image: 1.5ms";
    }

    void averages()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(int, pictures);
        QFETCH(QString, expected);
        QCOMPARE(ImageProcessingResultTexts::averageDuration(elapsedMs, pictures), expected);
    }

    void theAnalysisCard_data()
    {
        QTest::addColumn<ImageSplitAnalysisResult>("result");
        // Lists texts that must be among the card's labels; further labels do not fail the row, so
        // a row can name just the lines it is about.
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("mark");

        // 128.04 is shown with one decimal as 128.0, and 18.0 lies under the limit of 22.0. The
        // ratios stay unset, so this row names no pixel lines.
        ImageSplitAnalysisResult uniform;
        uniform.veryUniform = true;
        uniform.meanLuminance = 128.04;
        uniform.standardDeviation = 18.0;
        QTest::newRow("uniform, no ratios")
            << uniform
            << QStringList{QStringLiteral("Split: true"),
                           QStringLiteral("Luminance moyenne: 128.0 (info générale)"),
                           QStringLiteral("Écart-type 18.0 < 22.0 (seuil: 22.0)"),
                           ImageProcessingResultTexts::kThresholdsNote}
            << "MarkCheck";

        // No flag is set, so the answer is false. The ratios are shown as percentages beside their
        // counts: 0.2 with 20 of 100 gives "20.0% ≤ 85% (20/100)".
        ImageSplitAnalysisResult ordinary;
        ordinary.meanLuminance = 90.0;
        ordinary.standardDeviation = 30.0;
        ordinary.darkPixelRatio = 0.2;
        ordinary.brightPixelRatio = 0.1;
        ordinary.totalSamples = 100;
        ordinary.darkPixelCount = 20;
        ordinary.brightPixelCount = 10;
        QTest::newRow("ordinary")
            << ordinary
            << QStringList{QStringLiteral("Split: false"),
                           QStringLiteral("Écart-type 30.0 ≥ 22.0 (seuil: 22.0)"),
                           QStringLiteral("Pixels sombres 20.0% ≤ 85% (20/100)"),
                           QStringLiteral("Pixels brillants 10.0% ≤ 65% (10/100)")}
            << "MarkCross";

        // Starts from the ordinary values and changes the dark ones: 0.9 gives 90.0%, above the
        // limit of 85%, and the sign in the line turns from ≤ to >.
        ImageSplitAnalysisResult dark = ordinary;
        dark.mostlyDark = true;
        dark.darkPixelRatio = 0.9;
        dark.darkPixelCount = 90;
        QTest::newRow("dark") << dark
                              << QStringList{QStringLiteral("Pixels sombres 90.0% > 85% (90/100)")}
                              << "MarkCheck";

        // The flag alone decides the split, even when the mean and the deviation are missing. The
        // empty mark means that no mark is looked for.
        ImageSplitAnalysisResult bare;
        bare.mostlyBright = true;
        QTest::newRow("no numbers")
            << bare
            << QStringList{QStringLiteral("Split: true"), ImageProcessingResultTexts::kNoDetails}
            << "";
    }

    void theAnalysisCard()
    {
        QFETCH(ImageSplitAnalysisResult, result);
        QFETCH(QStringList, expected);
        QFETCH(QString, mark);
        QWidget host;
        // The card is a child of the host and is deleted with it at the end of the test; the host
        // is never shown, since the labels can be read without it.
        QWidget* card = ImageProcessingResultDialog::analysisCard(result, &host);
        QStringList shown;
        for (QLabel* label : card->findChildren<QLabel*>()) {
            shown.append(label->text());
        }
        for (const QString& text : expected) {
            QVERIFY2(shown.contains(text),
                     qPrintable(text + QStringLiteral(" in ") + shown.join(QStringLiteral(" | "))));
        }
        // Both numbers are needed for the details. If either one is missing the card must show the
        // note about it, and otherwise it must not.
        const bool details = result.meanLuminance && result.standardDeviation;
        QCOMPARE(shown.contains(ImageProcessingResultTexts::kNoDetails), !details);
        if (!mark.isEmpty()) {
            QVERIFY(card->findChild<QLabel*>(mark));
        }
        // One chip per flag, in this order, each showing whether its flag is set.
        QStringList chipTexts;
        // Filled in step with the texts, so position n in both lists describes the same chip.
        QList<bool> chipsSet;
        for (QLabel* chip : card->findChildren<QLabel*>(QStringLiteral("AnalysisChip"))) {
            chipTexts.append(chip->text());
            chipsSet.append(chip->property("flagSet").toBool());
        }
        QCOMPARE(chipTexts, (QStringList{QStringLiteral("Dark"), QStringLiteral("Bright"),
                                         QStringLiteral("Uniform")}));
        QCOMPARE(chipsSet,
                 (QList<bool>{result.mostlyDark, result.mostlyBright, result.veryUniform}));
    }

    void aRunFolderIsPrivateAndGoesAway()
    {
        // Declared outside the block, as it is needed after the folder object has been destroyed.
        QString path;
        {
            TestRunFolder folder;
            // The name tries to climb out of the folder. The file must still end up directly
            // inside it, which the comparison of the absolute paths checks.
            const QString file = folder.write(QStringLiteral("../escape.png"), "bytes");
            path = folder.path();
            QCOMPARE(QFileInfo(file).absolutePath(), path);
            // In Qt's permission flags 0x0070 covers the group and 0x0007 all others. Both must be
            // clear on the folder and on the file, so that other accounts cannot read the copies.
            QCOMPARE(QFileInfo(path).permissions() & 0x0077, QFileDevice::Permissions());
            QCOMPARE(QFileInfo(file).permissions() & 0x0077, QFileDevice::Permissions());
        }
        // The destructor ran at the end of the block and must have removed the folder although it
        // still held a file.
        QVERIFY(!QFileInfo::exists(path));
    }
};

QTEST_MAIN(TestPageTestImageProcessing)
#include "tst_page_test_image_processing.moc"
