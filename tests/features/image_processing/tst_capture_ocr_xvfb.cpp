// Capturing and recognising a patient through the real window capture and text recognition
// plug-ins, against a window of this process on the test's own X server.
#include "engine/plugin_registry.h"
#include "native_plugins/scopelet/linux/scopelet_plugin.h"
#include "outside_plugins/glyphwell/glyphwell_plugin.h"
#include "platform/async/wait_for.h"
#include "platform/storage/preference_store.h"
#include "src/core/di/service_locator.h"
#include "src/features/image_processing/external_source_capture/data/datasources/mac_external_source_capture_data_source_impl.h"
#include "src/features/image_processing/external_source_capture/data/repositories/external_source_capture_repository_impl.h"
#include "src/features/image_processing/external_source_capture/data/services/source_capture_service_impl.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/list_running_apps_use_case.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/match_patient_from_capture_ocr_use_case.h"
#include "src/features/image_processing/ocr/data/datasources/mac_ocr_data_source_impl.h"
#include "src/features/image_processing/ocr/data/repositories/ocr_repository_impl.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/patient_values.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

using namespace orvanta;

namespace {

// Drives the patient recognition from end to end: a real Qt window showing a name is captured
// through the window plug-in, cropped to a stored area, read by the text recognition plug-in and
// matched against a patient list. The suite's setup must come first, because it registers the
// plug-ins, opens the window and stores the target and area that the use case loads again on each
// run. The tests share that one window and repository, so a name changed by one test stays for
// those after it. A timing run at the end is skipped unless the environment asks for it.
const QString kWindowTitle = QStringLiteral("Dossier Patient");

} // namespace

class TestCaptureOcrXvfb : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so the plug-ins registered in it at setup stay reachable
    // for all the tests.
    PluginRegistry m_registry;
    QTemporaryDir m_dir;
    std::shared_ptr<testing::RecordingLogRepository> m_log =
        std::make_shared<testing::RecordingLogRepository>();
    std::shared_ptr<ExternalSourceCaptureRepositoryImpl> m_repository;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through Qt parentage and kept here only so that a test can change the name
    // shown. It must not be used once m_window is reset.
    QLabel* m_name = nullptr;

    // Builds the whole chain anew for a test, but on the shared m_repository, so initTestCase must
    // have run. The permission, target, area and capture steps read the same repository and
    // therefore see what the setup stored. The last argument is a path inside m_dir, which goes
    // away with the temporary directory.
    MatchPatientFromCaptureOcrUseCase useCase()
    {
        return MatchPatientFromCaptureOcrUseCase(
            std::make_shared<HasScreenCapturePermissionUseCase>(m_repository),
            std::make_shared<LoadTargetAppUseCase>(m_repository),
            std::make_shared<LoadCaptureAreaUseCase>(m_repository),
            std::make_shared<CaptureAndCropUseCase>(m_repository,
                                                    std::make_shared<SourceCaptureServiceImpl>()),
            std::make_shared<GetRawOcrTextUseCase>(
                std::make_shared<OcrRepositoryImpl>(std::make_shared<MacOcrDataSourceImpl>())),
            std::make_shared<MatchPatientFromOcrTextUseCase>(),
            m_dir.filePath(QStringLiteral("capture")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The recording log takes the place of the log repository in the locator before the
        // plug-ins and repositories are made, so that a test can check that nothing was logged.
        sl().registerSingleton<ILogRepository>(m_log);
        // The registrar's smart pointer is a temporary that lives until the end of this call,
        // which is long enough for the raw pointer handed over.
        ScopeletPlugin::registerWithRegistrar(
            m_registry.registrarForPlugin(QStringLiteral("ScopeletPlugin")).get());
        GlyphwellPlugin::registerWithRegistrar(
            m_registry.registrarForPlugin(QStringLiteral("GlyphwellPlugin")).get());
        m_repository = std::make_shared<ExternalSourceCaptureRepositoryImpl>(
            std::make_shared<MacExternalSourceCaptureDataSourceImpl>(),
            PreferenceStore::open(m_dir.filePath(QStringLiteral("preferences.ini"))));

        // The other program: a name in large type in its top third, other text below.
        m_window = std::make_unique<QWidget>();
        // The title doubles as the key by which the setup finds this window again in the list of
        // running applications.
        m_window->setWindowTitle(kWindowTitle);
        m_window->setStyleSheet(QStringLiteral("background: white; color: black;"));
        auto* layout = new QVBoxLayout(m_window.get());
        m_name = new QLabel(QStringLiteral("DUPONT Jean"), m_window.get());
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(64);
        m_name->setFont(font);
        // With a fixed height the name stays in the top part of the window, and the layout gives
        // the remaining height to the line below it.
        m_name->setFixedHeight(200);
        layout->addWidget(m_name);
        layout->addWidget(new QLabel(QStringLiteral("Rendez-vous : 12/03/2024"), m_window.get()));
        m_window->setGeometry(50, 50, 900, 600);
        m_window->show();
        // The window has to be on the X server before the applications are listed, or the search
        // below could miss it.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

        // Configured as the settings card would: the target by its id, the name's area.
        const QList<RunningAppEntity> apps =
            orvanta::waitFor(ListRunningAppsUseCase(m_repository).execute());
        // The id is only known at run time, so the entry is looked up by its title and its id is
        // then stored as the target.
        const auto found =
            std::find_if(apps.cbegin(), apps.cend(), [](const RunningAppEntity& app) {
                return app.displayName == kWindowTitle;
            });
        QVERIFY(found != apps.cend());
        orvanta::waitFor(
            m_repository->saveTargetApp(TargetAppEntity{found->displayName, found->id}));
        // The area is in fractions of the window: full width and the top 0.34, which is 204 of the
        // 600 pixels. The large name falls inside it and the appointment line below stays out, so
        // the hint holds the name alone.
        orvanta::waitFor(m_repository->saveCaptureArea(CaptureAreaEntity{0.0, 0.0, 1.0, 0.34}));
    }

    void opensThePatientShownInTheWindow()
    {
        // Jeanne comes first on purpose of the check: she has the same surname, and her first name
        // begins with "Jean". A match on the surname or on a prefix that took the first candidate
        // would return her instead of "jean".
        const QList<PatientEntity> patients{
            testing::patientNamed(QStringLiteral("jeanne"), QStringLiteral("Jeanne"),
                                  QStringLiteral("Dupont")),
            testing::patientNamed(QStringLiteral("jean"), QStringLiteral("Jean"),
                                  QStringLiteral("Dupont"))};
        MatchPatientFromCaptureOcrUseCase match = useCase();
        const MatchPatientFromCaptureOcrResult result = orvanta::waitFor(match.execute(patients));
        QCOMPARE(result.hint, QStringLiteral("DUPONT Jean"));
        QVERIFY(result.patient);
        QCOMPARE(result.patient->id, QStringLiteral("jean"));
        QCOMPARE(m_log->count(), 0);
    }

    // With no patient of that name the text read is still returned as the hint, and the patient is
    // left empty rather than set to the nearest one.
    void anUnknownNameComesBackAsItsHint()
    {
        m_name->setText(QStringLiteral("MARTIN Claire"));
        // Lets the label handle its pending repaint, since the capture takes what is on the screen
        // and could otherwise still find the old name.
        QCoreApplication::processEvents();
        MatchPatientFromCaptureOcrUseCase match = useCase();
        const MatchPatientFromCaptureOcrResult result =
            orvanta::waitFor(match.execute({testing::patientNamed(
                QStringLiteral("jean"), QStringLiteral("Jean"), QStringLiteral("Dupont"))}));
        QCOMPARE(result.hint, QStringLiteral("MARTIN Claire"));
        QVERIFY(!result.patient);
    }

    // A timing, not a check: ORVANTA_BENCHMARK=1 runs the capture and recognition a number of
    // times with a warm recognition engine and prints the median, less the capture's fixed
    // pause while the target comes to the front.
    void captureTimingWhenAsked()
    {
        if (qEnvironmentVariableIsEmpty("ORVANTA_BENCHMARK")) {
            QSKIP("set ORVANTA_BENCHMARK=1 to time the capture");
        }
        constexpr int kRuns = 15;
        const QList<PatientEntity> patients{testing::patientNamed(
            QStringLiteral("jean"), QStringLiteral("Jean"), QStringLiteral("Dupont"))};
        MatchPatientFromCaptureOcrUseCase match = useCase();
        // One run outside the measurement warms the recognition engine. The result is ignored here
        // and in the loop, so it does not matter which name the window shows by now.
        orvanta::waitFor(match.execute(patients));
        QList<qint64> elapsedMs;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            orvanta::waitFor(match.execute(patients));
            elapsedMs.append(timer.elapsed());
        }
        // The median is read by position, so the list must be sorted: with 15 runs, 15 / 2 is
        // index 7, with seven values on either side. The first and last entries are then the
        // fastest and slowest runs.
        std::sort(elapsedMs.begin(), elapsedMs.end());
        const qint64 pauseMs = ScopeletTimings().activationPauseMs;
        qInfo().noquote() << QStringLiteral(
                                 "capture and recognition over %1 runs: median %2 ms, "
                                 "%3 ms without the %4 ms pause (fastest %5, slowest %6)")
                                 .arg(kRuns)
                                 .arg(elapsedMs.at(kRuns / 2))
                                 .arg(elapsedMs.at(kRuns / 2) - pauseMs)
                                 .arg(pauseMs)
                                 .arg(elapsedMs.first())
                                 .arg(elapsedMs.last());
    }

    // Deletes the window together with its layout and labels while the application object still
    // exists, as Qt widgets require.
    void cleanupTestCase() { m_window.reset(); }
};

// Creates the QApplication that widgets need and runs the slots in the order they are declared.
// The moc include after it is needed because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCaptureOcrXvfb)
#include "tst_capture_ocr_xvfb.moc"
