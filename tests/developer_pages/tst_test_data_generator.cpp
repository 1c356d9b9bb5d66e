// The test data generator and its dialog, against the fake practice server.
#include "platform/async/wait_for.h"
#include "src/core/presentation/error_display_helper.h"
#include "src/developer_pages/test_data_generation_dialog.h"
#include "src/developer_pages/test_data_generator.h"
#include "src/developer_pages/test_userstory.h"
#include "src/features/auth/domain/exceptions/auth_exception.h"
#include "testing/screenshots.h"
#include "tests/features/patient/patient_test_support.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace orvanta;
using orvanta::testing::FakePracticeServer;

namespace {

// The same id signs the user in and later looks up that user's stored photos in the fake server's
// state.
const QString kUser = QStringLiteral("user-1");

// Takes the first visible sheet of that name that has one of the two labels, trying the error
// label before the info label. With no such sheet it gives an empty string, so callers can poll it
// with QTRY_COMPARE until the sheet appears.
QString sheetText(QWidget* window, const QString& sheetName)
{
    for (TestBottomSheet* sheet : window->findChildren<TestBottomSheet*>(sheetName)) {
        if (sheet->isVisible()) {
            for (const QString& labelName :
                 {QStringLiteral("TestErrorMessage"), QStringLiteral("TestInfoText")}) {
                if (auto* label = sheet->findChild<QLabel*>(labelName)) {
                    return label->text();
                }
            }
        }
    }
    return {};
}

// Hidden sheets can still be children of the window, so finding one by name is not enough; the
// count takes in visible ones.
int visibleSheets(QWidget* window, const QString& sheetName)
{
    int count = 0;
    for (TestBottomSheet* sheet : window->findChildren<TestBottomSheet*>(sheetName)) {
        count += sheet->isVisible() ? 1 : 0;
    }
    return count;
}

} // namespace

// Each test starts with a fresh fixture and window. The tests enter at three depths: the dialog
// alone through ask(), the generator alone through generate(), and both together through
// createTestDataWithDialog(). The results are then read from the requests the fake server recorded
// and from the sheets lying over the window.
class TestTestDataGenerator : public QObject {
    Q_OBJECT

private:
    // Declared before the window, so that the window is destroyed first, in the same order as in
    // cleanup().
    std::unique_ptr<testing::PatientFeatureFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;

    FakePracticeServer& server() { return m_fixture->server(); }

    int createdPatients()
    {
        return server().requestsFor(FakePracticeServer::routeCreatePatient()).size();
    }
    // Counts the requests that arrived, whatever their answer: an upload answered with 500 is
    // counted too, as anUploadFailureEndsTheRun() expects.
    int uploads() { return server().requestsFor(FakePracticeServer::routeUploadMedia()).size(); }

    // Polls while events run, until the dialog has become a child of the window. After a timeout
    // it returns null, so callers check the pointer before using it.
    TestDataGenerationDialog* openDialog()
    {
        TestDataGenerationDialog* dialog = nullptr;
        // On failure QTRY_VERIFY leaves its function with a bare return, which does not compile in
        // a function that returns a pointer. The void lambda takes that return instead.
        [&]() {
            QTRY_VERIFY((dialog = m_window->findChild<TestDataGenerationDialog*>()));
        }();
        return dialog;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<testing::PatientFeatureFixture>();
        QVERIFY(m_fixture->isListening());
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 700);
        // A child widget counts as visible only when its ancestors are shown, so the visibility
        // checks on dialogs and sheets depend on this.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The window goes first and takes its dialogs and sheets with it while the fixture still
        // exists.
        m_window.reset();
        m_fixture.reset();
    }

    // The test menu's road: the dialog, then 2 patients with 2 pictures each.
    void createsTwoPatientsWithTwoPicturesEachThroughTheDialog()
    {
        m_fixture->signInAs(kUser);
        // The task starts at once and then hangs on the dialog's answer. It is kept here while the
        // test fills in the dialog; waiting for it before the click would wait for an answer that
        // nobody gives.
        QCoro::Task<> running = createTestDataWithDialog(m_window.get());
        TestDataGenerationDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->patientsField()->text(), QStringLiteral("5"));
        QCOMPARE(dialog->photosField()->text(), QStringLiteral("10"));
        // The defaults would mean 5 * 10 = 50 uploads; these values keep the run to 2 * 2 = 4.
        dialog->patientsField()->setText(QStringLiteral("2"));
        dialog->photosField()->setText(QStringLiteral("2"));
        QVERIFY(testing::saveScreenshot(m_window.get(), QStringLiteral("test_data_dialog.png")));
        QTest::mouseClick(dialog->button(QStringLiteral("Valider")), Qt::LeftButton);
        orvanta::waitFor(std::move(running));

        QCOMPARE(createdPatients(), 2);
        QCOMPARE(uploads(), 4);
        // The set holds whole request bodies, so two entries mean that the two creations differ
        // somewhere in their content.
        QSet<QString> names;
        for (const auto& request : server().requestsFor(FakePracticeServer::routeCreatePatient())) {
            names.insert(QString::fromUtf8(request.body));
        }
        QCOMPARE(names.size(), 2);
        const auto uploadRequests = server().requestsFor(FakePracticeServer::routeUploadMedia());
        // The picture number starts again at 1 for the second patient. The comparison by index
        // also fixes the order: one patient's pictures are all sent before the next patient's.
        const QStringList expectedNames{QStringLiteral("img_1.png"), QStringLiteral("img_2.png"),
                                        QStringLiteral("img_1.png"), QStringLiteral("img_2.png")};
        for (int i = 0; i < uploadRequests.size(); ++i) {
            const auto& request = uploadRequests.at(i);
            // Integer division accepts any 2xx status: 201 / 100 is 2.
            QCOMPARE(request.answeredStatus / 100, 2);
            QCOMPARE(request.parts.size(), 1);
            QCOMPARE(request.parts.at(0).name, QStringLiteral("file"));
            QCOMPARE(request.parts.at(0).fileName.value_or(QString()), expectedNames.at(i));
            QCOMPARE(request.parts.at(0).contentType, QByteArray("image/png"));
            // Decoding the bytes that were sent proves they are a real PNG. If decoding failed,
            // the image would be null with size 0 x 0, and the size check would fail.
            const QImage picture = QImage::fromData(request.parts.at(0).content, "PNG");
            QCOMPARE(picture.size(), QSize(800, 600));
            QVERIFY(!picture.hasAlphaChannel());
        }
        // Both pictures of a patient go to that patient.
        QCOMPARE(uploadRequests.at(0).parameters.value(QStringLiteral("patientId")),
                 uploadRequests.at(1).parameters.value(QStringLiteral("patientId")));
        // Index 1 is the first patient's last picture and index 2 the second patient's first, so
        // the id has to change between them.
        QVERIFY(uploadRequests.at(1).parameters.value(QStringLiteral("patientId")) !=
                uploadRequests.at(2).parameters.value(QStringLiteral("patientId")));

        QTRY_COMPARE(sheetText(m_window.get(), TestUserstory::kInfoSheetName),
                     QStringLiteral("Generated 4 images (2 per patient) for 2 patients."));
        QCOMPARE(visibleSheets(m_window.get(), TestUserstory::kErrorSheetName), 0);
        QVERIFY(testing::saveScreenshot(m_window.get(), QStringLiteral("test_data_done.png")));
    }

    // The counts are passed as typed text, so a row can hold what is no whole number at all. 677
    // is a proper number but one above the limit, which is why it has its own message;
    // theDialogAnswersBothCounts() shows that 676 still passes.
    void theDialogRefusesWhatItCannotMake_data()
    {
        QTest::addColumn<QString>("patients");
        QTest::addColumn<QString>("photos");
        QTest::addColumn<QString>("error");
        const QString invalid = TestDataGenerationDialog::kInvalidValues;
        QTest::newRow("zero patients") << "0"
                                       << "10" << invalid;
        QTest::newRow("negative pictures") << "5"
                                           << "-1" << invalid;
        QTest::newRow("letters") << "cinq"
                                 << "10" << invalid;
        QTest::newRow("empty") << "5"
                               << "" << invalid;
        QTest::newRow("a fraction") << "2.5"
                                    << "10" << invalid;
        QTest::newRow("more patients than names")
            << "677"
            << "1" << TestDataGenerator::kTooManyPatientsMessage;
    }

    // A refused entry must leave the dialog open and the task pending. That is why the test can go
    // on editing and has to end the task itself with Annuler.
    void theDialogRefusesWhatItCannotMake()
    {
        QFETCH(QString, patients);
        QFETCH(QString, photos);
        QFETCH(QString, error);
        QCoro::Task<std::optional<TestDataGenerationDialogResult>> asking =
            TestDataGenerationDialog::ask(m_window.get());
        TestDataGenerationDialog* dialog = openDialog();
        QVERIFY(dialog);
        dialog->patientsField()->setText(patients);
        dialog->photosField()->setText(photos);
        QTest::mouseClick(dialog->button(QStringLiteral("Valider")), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->errorText(), error);
        QVERIFY(dialog->errorLabel()->isVisible());
        // The message stays while the fields are edited.
        dialog->patientsField()->setText(QStringLiteral("3"));
        QCOMPARE(dialog->errorLabel()->text(), error);
        QVERIFY(dialog->errorLabel()->isVisible());
        if (QTest::currentDataTag() == QByteArray("more patients than names")) {
            QVERIFY(testing::saveScreenshot(m_window.get(),
                                            QStringLiteral("test_data_dialog_677.png")));
        }
        QTest::mouseClick(dialog->button(QStringLiteral("Annuler")), Qt::LeftButton);
        // Cancelling finishes the task with an empty optional, so none of the refused values
        // reaches the caller.
        QVERIFY(!orvanta::waitFor(std::move(asking)).has_value());
    }

    // Covers the upper limit from the accepted side, and the Return key in the second field as a
    // replacement for the Valider button.
    void theDialogAnswersBothCounts()
    {
        QCoro::Task<std::optional<TestDataGenerationDialogResult>> asking =
            TestDataGenerationDialog::ask(m_window.get());
        TestDataGenerationDialog* dialog = openDialog();
        QVERIFY(dialog);
        dialog->patientsField()->setText(QStringLiteral("676"));
        dialog->photosField()->setText(QStringLiteral("3"));
        QTest::keyClick(dialog->photosField(), Qt::Key_Return);
        const std::optional<TestDataGenerationDialogResult> result =
            orvanta::waitFor(std::move(asking));
        QVERIFY(result.has_value());
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        QCOMPARE(*result, (TestDataGenerationDialogResult{676, 3}));
    }

    void closingTheDialogStartsNothing()
    {
        // With a user signed in, the absence of creations below can't be put down to a missing
        // sign-in.
        m_fixture->signInAs(kUser);
        QCoro::Task<> running = createTestDataWithDialog(m_window.get());
        TestDataGenerationDialog* dialog = openDialog();
        QVERIFY(dialog);
        // A click on the scrim, outside the card.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        orvanta::waitFor(std::move(running));
        QCOMPARE(createdPatients(), 0);
        QCOMPARE(visibleSheets(m_window.get(), TestUserstory::kInfoSheetName), 0);
    }

    // Calls the generator directly, so the limit has to hold there too and not just in the dialog.
    // The sign-in rules out the authentication error as the reason for the refusal.
    void moreThan676PatientsAreRefusedBeforeAnyCreation()
    {
        m_fixture->signInAs(kUser);
        TestDataGenerator generator;
        orvanta::waitFor(generator.generate(m_window.get(), 677, 1));
        QCOMPARE(createdPatients(), 0);
        QTRY_COMPARE(sheetText(m_window.get(), TestUserstory::kErrorSheetName),
                     TestDataGenerator::kTooManyPatientsMessage);
        QVERIFY(testing::saveScreenshot(m_window.get(), QStringLiteral("test_data_677.png")));
    }

    void withoutAUserNothingIsCreated()
    {
        // The fixture is new and signInAs() is not called, so the run has no user. The expected
        // text comes from the same helper that turns exceptions into messages, and so follows any
        // change of wording.
        TestDataGenerator generator;
        orvanta::waitFor(generator.generate(m_window.get(), 2, 2));
        QCOMPARE(createdPatients(), 0);
        QTRY_COMPARE(sheetText(m_window.get(), TestUserstory::kErrorSheetName),
                     ErrorDisplayHelper::getErrorMessage(
                         std::make_exception_ptr(NotAuthenticatedException())));
    }

    // The second picture of the third patient fails: what came before stays, nothing after.
    void anUploadFailureEndsTheRun()
    {
        m_fixture->signInAs(kUser);
        constexpr int kPhotos = 3;
        // 2 * 3 + 2 = 8: six uploads for the first two patients, then the second one of the third
        // patient.
        const int failingUpload = 2 * kPhotos + 2;
        int seen = 0;
        // The script is set while the eighth upload is being announced, so the test relies on the
        // signal coming before the server chooses its answer. Otherwise the 500 would hit a later
        // upload.
        connect(&server(), &FakePracticeServer::requestReceived, this,
                [this, &seen, failingUpload](const QString& route) {
                    if (route == FakePracticeServer::routeUploadMedia() &&
                        ++seen == failingUpload) {
                        testing::PracticeRouteScript script;
                        script.statusCode = 500;
                        script.body = R"({"code":"INTERNAL","message":"disk full"})";
                        // Just one upload fails. If the run went on after it, the later requests
                        // would raise the counts checked below.
                        script.times = 1;
                        server().scriptRoute(route, script);
                    }
                });
        TestDataGenerator generator;
        orvanta::waitFor(generator.generate(m_window.get(), 5, kPhotos));
        // The lambda holds a reference to the local counter, so the connection must end before
        // this function does.
        disconnect(&server(), &FakePracticeServer::requestReceived, this, nullptr);

        // Three of the five patients were created. Eight uploads arrived, the failed one included,
        // and 2 * 3 + 1 = 7 photos were stored.
        QCOMPARE(createdPatients(), 3);
        QCOMPARE(uploads(), failingUpload);
        QCOMPARE(server().state().user(kUser)->photosCount(), 2 * kPhotos + 1);
        QTRY_VERIFY(!sheetText(m_window.get(), TestUserstory::kErrorSheetName).isEmpty());
        QCOMPARE(visibleSheets(m_window.get(), TestUserstory::kInfoSheetName), 0);
    }

    // All draws share one set of used names, which drawUniqueName() itself fills with "first
    // last"; hence the two sets are equal at the end. The fixed seed repeats the same sequence of
    // random numbers in each run.
    void namesOfARunAreAllDistinct()
    {
        std::mt19937 random(7);
        QSet<QString> used;
        QSet<QString> drawn;
        for (int i = 0; i < TestDataGenerator::kMaxPatientCount; ++i) {
            const auto name = TestDataGenerator::drawUniqueName(random, used);
            QVERIFY(TestDataGenerator::firstNames().contains(name.first));
            QVERIFY(TestDataGenerator::lastNames().contains(name.second));
            drawn.insert(name.first + QLatin1Char(' ') + name.second);
        }
        QCOMPARE(drawn.size(), TestDataGenerator::kMaxPatientCount);
        QCOMPARE(used, drawn);
        // The same word may serve as first and last name; such a pair is not left out.
        QVERIFY(drawn.contains(QStringLiteral("Thomas Thomas")));
    }

    void thePictureCarriesItsCaption()
    {
        std::mt19937 random(11);
        const QImage picture =
            QImage::fromData(TestDataGenerator::makePicture(1, 1, random), "PNG");
        // The centre pixel gives the background colour, and the opposite corner must match it. No
        // colour value is written into the test, since the generator draws it at random.
        QCOMPARE(picture.size(), QSize(800, 600));
        // A plain colour, the caption at the top left only.
        const QRgb background = picture.pixel(400, 300);
        QCOMPARE(picture.pixel(799, 599), background);
        int captionPixels = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 200; ++x) {
                captionPixels += picture.pixel(x, y) != background ? 1 : 0;
            }
        }
        // The box searched is 200 x 40 = 8000 pixels. The low threshold of 50 proves that text is
        // there without depending on the shape of a particular font.
        QVERIFY(captionPixels > 50);
        QVERIFY(testing::saveScreenshot(picture, QStringLiteral("test_data_picture.png")));
        // The summary has no singular form: one image is still "1 images".
        QCOMPARE(TestDataGenerator::summaryText(1, 1, 1),
                 QStringLiteral("Generated 1 images (1 per patient) for 1 patients."));
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTestDataGenerator)
#include "tst_test_data_generator.moc"
