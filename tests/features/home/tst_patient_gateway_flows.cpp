// The home app bar's "Passerelle pour patient" from the click to what the user sees: the
// matched patient's page, the creation dialog with the names read, the notes of each failure,
// and the patient list it matches against while that list reloads. The capture channel and the
// text recognition answer as the test says; the practice server is the fake one.
#include "tests/features/home/patient_gateway_test_support.h"
#include "tests/features/image_processing/capture_test_support.h"

#include "platform/widgets/toast_snack_bar.h"
#include "src/core/presentation/rounded_icon_button.h"
#include "src/features/home/presentation/widgets/titled_page.h"
#include "src/features/image_processing/external_source_capture/domain/repositories/i_external_source_capture_repository.h"
#include "src/features/image_processing/ocr/data/datasources/i_ocr_remote_data_source.h"
#include "src/features/patient/presentation/dialogs/create_patient_dialog.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "src/features/patient/presentation/widgets/patient_list_app_bar.h"
#include "src/features/patient/presentation/widgets/patient_list_section_loading.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state_layout.h"
#include "src/features/settings/presentation/pages/settings_page.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Name and id appear in both the stored target and the fake's running applications, and the id is
// also the key of its pictures, so all three must agree for a capture to succeed. The name is
// written out literally in the messages expected below.
const QString kTargetName = QStringLiteral("Dossier Patient");
const QString kTargetId = QStringLiteral("dossier.patient");
// A ceiling, not a pause: each wait ends as soon as its condition holds. It stays above the 3000
// ms by which some list replies are delayed.
constexpr int kWaitMs = 8000;

// Text recognition that reads what the test says, whatever the picture.
class ScriptedOcrDataSource : public IOcrRemoteDataSource {
public:
    std::optional<QString> text;
    QStringList paths;

    // The path is taken by value so that the coroutine owns its copy. The answer is whatever text
    // holds when the call runs, so a test must set it before clicking.
    QCoro::Task<std::optional<QString>> getRawOcrText(QString path) override
    {
        paths.append(path);
        co_return text;
    }
    // Ignores text and gives an empty list, so a flow that took this entry would read no name and
    // fail the tests.
    QCoro::Task<QList<OcrResultModel>> getRawOcrTextForImages(QStringList) override
    {
        co_return QList<OcrResultModel>();
    }
};

// What state the patient list is in when the button is clicked.
enum class ListMoment { Loaded, Reloading, ReloadFailed, FirstLoad };

} // namespace

// Needed for a ListMoment test column and its QFETCH. It must stay at global scope, after the
// enum, because the macro specialises a Qt template and cannot sit inside the anonymous namespace.
Q_DECLARE_METATYPE(ListMoment)

class TestPatientGatewayFlows : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PatientGatewayFixture> m_fixture;
    // The same objects are registered in the service locator, so changing a field here changes
    // what the application receives, even after registration.
    std::shared_ptr<FakeCaptureDataSource> m_capture;
    std::shared_ptr<ScriptedOcrDataSource> m_ocr;

    std::shared_ptr<PatientListNotifier> patientList() const
    {
        return AppScope::instance().read(patientListNotifierProvider());
    }

    // Goes through the home page without a null check, so call it only once openHome has
    // succeeded.
    PatientListSectionStateLayout* listView() const
    {
        return m_fixture->home()->patientList()->layoutView();
    }

    // Spins the event loop so that server replies can arrive. A state that is reloading or in
    // error has no data, so this is true only after a successful load; false means the time ran
    // out, hence the QVERIFY around each call.
    bool waitListLoaded() const
    {
        return QTest::qWaitFor([this]() { return patientList()->state().hasData(); }, kWaitMs);
    }

    // The host is asked again at each poll, since the note appears only when the run has failed.
    // The result of the wait is dropped because a null pointer already tells the caller that it
    // timed out.
    ToastSnackBar* waitSnackBar() const
    {
        ToastSnackBar* bar = nullptr;
        (void)QTest::qWaitFor(
            [&]() {
                bar = ToastHost::forWidget(m_fixture->home())->snackBar();
                return bar != nullptr;
            },
            kWaitMs);
        return bar;
    }

    // The next loads of the patient list (all with -1) fail with a server error.
    void refusePatientLoads(int times)
    {
        // A script applies to loads that come after it: set it before openHome to hit the first
        // load, after waitListLoaded to hit a reload. With times at 1, the load after the refused
        // one is answered normally again.
        PracticeRouteScript refusal;
        refusal.statusCode = 500;
        refusal.body = R"({"error":{"code":"INTERNAL_ERROR","message":"boom"}})";
        refusal.times = times;
        m_fixture->server().scriptRoute(FakePracticeServer::routeGetPatients(), refusal);
    }

    // The other program and the top of its window, as the settings card stores them.
    static void storeConfiguration()
    {
        // Saving through the repository keeps the keys and the encoding those of the application.
        // init calls this after registering the fakes, so whatever the repository resolves is
        // already a fake.
        const auto repository = sl().get<IExternalSourceCaptureRepository>();
        // Taken as fractions of the window, this is the full width and the upper 40 percent: 240
        // of the 600 rows of the picture set in init.
        orvanta::waitFor(repository->saveCaptureArea(CaptureAreaEntity{0.0, 0.0, 1.0, 0.4}));
        orvanta::waitFor(repository->saveTargetApp(TargetAppEntity{kTargetName, kTargetId}));
    }

private Q_SLOTS:
    // Qt runs this before each test function and each data row, so what one row breaks never
    // reaches the next. It sets up the case where everything succeeds; a failure test then spoils
    // one part of it.
    void init()
    {
        m_fixture = std::make_unique<PatientGatewayFixture>();
        QVERIFY(m_fixture->patients().isListening());
        // Added before any page opens, so the first load already returns them.
        m_fixture->addPatients();

        m_capture = std::make_shared<FakeCaptureDataSource>();
        m_capture->permission = true;
        m_capture->apps = {QVariantMap{{QStringLiteral("displayName"), kTargetName},
                                       {QStringLiteral("id"), kTargetId}}};
        // At 900 x 600 the picture is above the 500 x 500 minimum quoted by the "window too small"
        // message.
        m_capture->pictures.insert(
            kTargetId, pngOf(patientFormPicture(QSize(900, 600), QStringLiteral("DUPONT Jean"))));
        sl().registerSingleton<IExternalSourceCaptureDataSource>(m_capture);
        m_ocr = std::make_shared<ScriptedOcrDataSource>();
        // This decides the name read, not the text drawn in the picture, which the scripted
        // recognition never looks at.
        m_ocr->text = QStringLiteral("DUPONT Jean");
        sl().registerSingleton<IOcrRemoteDataSource>(m_ocr);
        storeConfiguration();
    }

    // Runs even when the test failed. The fixture goes first, while the members still keep the
    // fakes alive.
    void cleanup()
    {
        m_fixture.reset();
        m_capture.reset();
        m_ocr.reset();
    }

    // The name read picks Jean, not Jeanne; this application comes back to the front first.
    void aMatchOpensThatPatientsPage()
    {
        QVERIFY(m_fixture->openHome(QRect(0, 0, 1000, 680)));
        QVERIFY(waitListLoaded());
        // Set up before the click, otherwise the change to busy could be missed.
        QSignalSpy busy(m_fixture->gateway(), &PatientGatewayButton::busyChanged);
        m_fixture->clickGateway();
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->patientPage(), kWaitMs);
        QCOMPARE(m_fixture->patientPage()->patient().id, QStringLiteral("p-jean"));
        QCOMPARE(m_capture->captures, 1);
        QCOMPARE(m_capture->activations, 1);
        // The page can show before the run has finished, so the second signal is waited for.
        // Exactly two are expected: true at the start, false at the end.
        QTRY_COMPARE(busy.count(), 2);
        QCOMPARE(busy.at(0).at(0).toBool(), true);
        QCOMPARE(busy.at(1).at(0).toBool(), false);
        QVERIFY(!m_fixture->gateway()->isBusy());
        QVERIFY(m_fixture->gateway()->button()->isEnabled());
        // A successful run writes nothing to the log.
        QCOMPARE(m_fixture->log().count(), 0);
    }

    // No patient of that name: the creation dialog with the names read; confirmed, the
    // patient is made on the server and its page opens; cancelled, the home page stays.
    void anUnknownNameOffersTheCreation_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<bool>("confirm");
        // "M." and "(12)" are dropped and the double space becomes one, leaving "MARTIN Claire":
        // the first word is the last name, the rest the first name.
        QTest::newRow("civility and number left out, confirmed")
            << QStringLiteral("M. MARTIN  Claire (12)")
            << QStringLiteral("Créer \"MARTIN Claire\" ?") << QStringLiteral("MARTIN")
            << QStringLiteral("Claire") << true;
        // The line break counts as a space, so the words are LEROY, Anne and Marie; both words
        // after the first go into the first name.
        QTest::newRow("three words, cancelled")
            << QStringLiteral("LEROY Anne\nMarie") << QStringLiteral("Créer \"LEROY Anne Marie\" ?")
            << QStringLiteral("LEROY") << QStringLiteral("Anne Marie") << false;
        // "(12)" is not blank, so it is not reported as "no text detected". Cleaning then leaves
        // nothing, which gives the general title and two empty fields.
        QTest::newRow("nothing left of the name, cancelled")
            << QStringLiteral("(12)") << QStringLiteral("Créer un nouveau patient ?") << QString()
            << QString() << false;
    }
    void anUnknownNameOffersTheCreation()
    {
        QFETCH(QString, read);
        QFETCH(QString, title);
        QFETCH(QString, lastName);
        QFETCH(QString, firstName);
        QFETCH(bool, confirm);
        m_ocr->text = read;
        QVERIFY(m_fixture->openHome(QRect(0, 0, 1000, 680)));
        QVERIFY(waitListLoaded());
        m_fixture->clickGateway();
        auto* dialog = m_fixture->waitDialog<CreatePatientDialog>(kWaitMs);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), title);
        QCOMPARE(dialog->lastNameField()->text(), lastName);
        QCOMPARE(dialog->firstNameField()->text(), firstName);
        QVERIFY(!dialog->isDismissible());
        // The run is still waiting for the dialog's answer, so the button stays busy until one of
        // the two buttons is clicked.
        QVERIFY(m_fixture->gateway()->isBusy());
        QCOMPARE(m_capture->activations, 1);

        if (!confirm) {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!m_fixture->gateway()->isBusy(), kWaitMs);
            QCOMPARE(m_fixture->navigator()->currentPage(), m_fixture->home());
            // Looked at only after the run has ended, so a creation request sent by the run after
            // the cancel would be counted too.
            QVERIFY(m_fixture->server()
                        .requestsFor(FakePracticeServer::routeCreatePatient())
                        .isEmpty());
            return;
        }
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->patientPage(), kWaitMs);
        const PatientEntity created = m_fixture->patientPage()->patient();
        QCOMPARE(created.lastName, lastName);
        QCOMPARE(created.firstName, firstName);
        // The id comes from the page, so finding it on the server shows that the page displays the
        // stored patient and not just the text typed in the dialog.
        QVERIFY(m_fixture->server().patient(kGatewayUser, created.id));
        // The list state must hold the new patient as well, with no reload asked for by the test.
        QVERIFY(patientList()->state().value().contains(created));
        QTRY_VERIFY(!m_fixture->gateway()->isBusy());
    }

    // Every failure the user can act on: its French message in a note that stays, whose
    // "Paramètres" opens the settings page.
    void aCaptureFailureOffersTheSettings_data()
    {
        // The key picks the branch in the test. Its last branch takes any key not named before it,
        // so a new row needs a branch of its own.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("no permission")
            << QStringLiteral("permission")
            << QStringLiteral("Permission de capture d'écran manquante.");
        QTest::newRow("no target stored")
            << QStringLiteral("unconfigured")
            << QStringLiteral("Application cible ou zone de capture non configurée.");
        QTest::newRow("target not running")
            << QStringLiteral("not running")
            << QStringLiteral("L'application \"Dossier Patient\" n'est pas lancée.");
        QTest::newRow("window too small")
            << QStringLiteral("small")
            << QStringLiteral("La fenêtre de « Dossier Patient » est trop petite : agrandissez-la "
                              "à 500 x 500 au moins et réessayez.");
        QTest::newRow("nothing read")
            << QStringLiteral("blank text") << QStringLiteral("Aucun texte détecté par l'OCR.");
    }
    void aCaptureFailureOffersTheSettings()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        if (failure == QLatin1String("permission")) {
            m_capture->permission = false;
        } else if (failure == QLatin1String("unconfigured")) {
            // Only the target is removed and the area stays stored: one missing half is enough for
            // this message. The key must be the one the repository writes.
            orvanta::waitFor(
                sl().get<PreferenceStore>()->remove(QStringLiteral("source_capture.targetApp")));
        } else if (failure == QLatin1String("not running")) {
            // The target is still stored but no longer runs, so the name in the message comes from
            // the stored configuration.
            m_capture->apps.clear();
        } else if (failure == QLatin1String("small")) {
            // Replaces the picture from init under the same id. 900 x 480 is wide enough and fails
            // on its height alone, 480 being under 500.
            m_capture->pictures.insert(
                kTargetId, pngOf(patientFormPicture(QSize(900, 480), QStringLiteral("DUPONT"))));
        } else {
            m_ocr->text = QStringLiteral(" \n\t ");
        }
        QVERIFY(m_fixture->openHome(QRect(0, 0, 1000, 680)));
        QVERIFY(waitListLoaded());
        m_fixture->clickGateway();
        ToastSnackBar* note = waitSnackBar();
        QVERIFY(note);
        QCOMPARE(note->text(), message);
        QCOMPARE(note->durationMs(), ToastSnackBar::kUntilDismissed);
        QVERIFY(note->actionButton());
        QCOMPARE(note->actionButton()->text(), QStringLiteral("Paramètres"));
        // Checked without waiting: once the note is visible, the run must already be over.
        QVERIFY(!m_fixture->gateway()->isBusy());
        QCOMPARE(m_fixture->navigator()->currentPage(), m_fixture->home());
        // Only the exception level is checked, since these failures are expected ones.
        QVERIFY(m_fixture->log().entries(RecordingLogRepository::Level::Exception).isEmpty());

        QTest::mouseClick(note->actionButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->navigator()->depth(), 2, kWaitMs);
        // The settings are the body of a titled page, so the title is checked on the outer page
        // and the type on its body.
        auto* page = qobject_cast<TitledPage*>(m_fixture->navigator()->currentPage());
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("Paramètres"));
        QVERIFY(qobject_cast<SettingsPage*>(page->body()));
    }

    // Anything else: logged as an exception, a short note without action.
    void anUnexpectedFailureSaysToSeeTheLogs_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("stepLog");
        QTest::newRow("capture channel error")
            << QStringLiteral("channel")
            << QStringLiteral("OCR capture PlatformException code=NO_WINDOW");
        QTest::newRow("first patient load failed")
            << QStringLiteral("list")
            << QStringLiteral("Error loading patients for userId=") + kGatewayUser;
    }
    void anUnexpectedFailureSaysToSeeTheLogs()
    {
        QFETCH(QString, failure);
        QFETCH(QString, stepLog);
        if (failure == QLatin1String("channel")) {
            // The application is still listed as running, so the target is found and the error
            // comes from the capture itself.
            m_capture->pictures.clear();
        } else {
            // Set before the home page opens and without end, so no earlier list exists to match
            // against, unlike in the "reload failed" row further down.
            refusePatientLoads(-1);
        }
        QVERIFY(m_fixture->openHome(QRect(0, 0, 1000, 680)));
        // waitListLoaded would time out in the refused row, where data never comes; the end of
        // loading suits both rows.
        QVERIFY(QTest::qWaitFor([this]() { return !patientList()->state().isLoading(); }, kWaitMs));
        m_fixture->clickGateway();
        ToastSnackBar* note = waitSnackBar();
        QVERIFY(note);
        QCOMPARE(note->text(), QStringLiteral("Erreur inattendue. Voir les logs."));
        QCOMPARE(note->durationMs(), 4000);
        QVERIFY(!note->actionButton());
        QVERIFY(!m_fixture->gateway()->isBusy());
        // The list is searched for a whole message, not for part of one, so stepLog must be the
        // complete text. On failure the messages are printed, joined by a bar.
        QVERIFY2(m_fixture->log().messages().contains(stepLog),
                 qPrintable(m_fixture->log().messages().join(QLatin1Char('|'))));
        const QList<RecordingLogRepository::Entry> exceptions =
            m_fixture->log().entries(RecordingLogRepository::Level::Exception);
        // One run gives one exception entry. The step message checked above is therefore logged at
        // another level.
        QCOMPARE(exceptions.size(), 1);
        QCOMPARE(exceptions.first().message, QStringLiteral("Erreur inattendue"));
        QVERIFY(exceptions.first().error);
        // The failed capture still counts as one. With a failed list the run stops before
        // capturing, so the count stays at 0.
        QCOMPARE(m_capture->captures, failure == QLatin1String("channel") ? 1 : 0);
    }

    // One run at a time: while the capture is under way the button does nothing.
    void aSecondClickWhileBusyDoesNothing()
    {
        // Holds the capture until it is opened, which keeps the run half done while the button is
        // examined.
        ActionGate gate;
        m_capture->captureGate = &gate;
        QVERIFY(m_fixture->openHome(QRect(0, 0, 1000, 680)));
        QVERIFY(waitListLoaded());
        m_fixture->clickGateway();
        // The second click must come once the first run has reached the capture, or it would prove
        // nothing.
        QTRY_VERIFY_WITH_TIMEOUT(gate.waiting, kWaitMs);
        m_fixture->clickGateway();
        // A disabled button swallows the click, so the run is also started directly to test its
        // own guard. It has to return at once, as the gate is still closed.
        orvanta::waitFor(m_fixture->gateway()->runCaptureMatch());
        QCOMPARE(gate.calls, 1);
        QVERIFY(m_fixture->gateway()->isBusy());
        // Disabled, the spinner in place of the icon.
        QVERIFY(!m_fixture->gateway()->button()->isEnabled());
        QVERIFY(m_fixture->gateway()->button()->icon().isNull());
        gate.open(false);
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->patientPage(), kWaitMs);
        QCOMPARE(m_fixture->patientPage()->patient().id, QStringLiteral("p-jean"));
        // Still one after the gate has opened: the refused attempts were dropped, not queued.
        QCOMPARE(m_capture->captures, 1);
    }

    // The match takes the list loaded last, also while the list reloads (its view then shows
    // the spinner) or after a reload failed; during the very first load there is none yet,
    // so the name read is offered for creation.
    void theMatchUsesTheListLoadedLast_data()
    {
        QTest::addColumn<ListMoment>("moment");
        QTest::addColumn<bool>("opensJean");
        QTest::newRow("loaded") << ListMoment::Loaded << true;
        QTest::newRow("reload under way") << ListMoment::Reloading << true;
        QTest::newRow("reload failed") << ListMoment::ReloadFailed << true;
        QTest::newRow("first load under way") << ListMoment::FirstLoad << false;
    }
    void theMatchUsesTheListLoadedLast()
    {
        QFETCH(ListMoment, moment);
        QFETCH(bool, opensJean);
        // A single reply held back for 3 seconds, long enough for the match to happen while the
        // list is still loading.
        PracticeRouteScript late;
        late.delayMs = 3000;
        late.times = 1;
        if (moment == ListMoment::FirstLoad) {
            m_fixture->server().scriptRoute(FakePracticeServer::routeGetPatients(), late);
        }
        QVERIFY(m_fixture->openHome(QRect(0, 0, 1000, 680)));
        if (moment != ListMoment::FirstLoad) {
            QVERIFY(waitListLoaded());
        }
        if (moment == ListMoment::Reloading) {
            // Scripted only after the first load is done, so that the delay falls on the reload.
            m_fixture->server().scriptRoute(FakePracticeServer::routeGetPatients(), late);
            QTest::mouseClick(listView()->appBar()->reloadButton(), Qt::LeftButton);
            QTRY_VERIFY(patientList()->state().isLoading());
            // The cast gives both sides the same pointer type, which QCOMPARE needs.
            QCOMPARE(listView()->currentView(), static_cast<QWidget*>(listView()->loadingView()));
        } else if (moment == ListMoment::ReloadFailed) {
            // Refuses just this refresh; the list loaded before it is what the match must fall
            // back on.
            refusePatientLoads(1);
            orvanta::waitFor(patientList()->refresh());
            QVERIFY(patientList()->state().hasError());
        }
        // Proves the premise of the other three rows: the state itself has no data at the click,
        // so a match can only come from a list kept from before.
        QVERIFY(moment == ListMoment::Loaded || !patientList()->state().hasData());

        m_fixture->clickGateway();
        if (opensJean) {
            QTRY_VERIFY_WITH_TIMEOUT(m_fixture->patientPage(), kWaitMs);
            QCOMPARE(m_fixture->patientPage()->patient().id, QStringLiteral("p-jean"));
        } else {
            // The same "DUPONT Jean" that opens a page in the other rows leads here to the
            // creation dialog, because there is no list to find Jean in.
            auto* dialog = m_fixture->waitDialog<CreatePatientDialog>(kWaitMs);
            QVERIFY(dialog);
            QCOMPARE(dialog->lastNameField()->text(), QStringLiteral("DUPONT"));
            QCOMPARE(dialog->firstNameField()->text(), QStringLiteral("Jean"));
        }
        // The reload was still under way when the page opened.
        if (moment == ListMoment::Reloading || moment == ListMoment::FirstLoad) {
            // Without this check, a run that simply waited for the late reply before matching
            // could pass the reload row as well.
            QVERIFY(patientList()->state().isLoading());
        }
    }
};

// Creates the QApplication that the widgets need. The moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestPatientGatewayFlows)
#include "tst_patient_gateway_flows.moc"
