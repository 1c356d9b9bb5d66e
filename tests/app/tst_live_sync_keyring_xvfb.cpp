// Live sync on a real X server: this workstation runs the whole application (signed in with a
// forced id, home page shown, a patient open); a second workstation, with a device id of its
// own, creates a patient and uploads a picture through the practice server. The changes reach
// this workstation over the WebSocket: the patient list and the open patient's pictures change
// and the snack bars show.
#include "linux/runner/app_delegate.h"
#include "platform/async/wait_for.h"
#include "platform/http/http_client.h"
#include "platform/navigation/navigator.h"
#include "platform/state/app_scope.h"
#include "platform/storage/preference_store.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_thumbnail.h"
#include "platform/widgets/toast_widget.h"
#include "src/app/main_app.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/device_id_service.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/data/datasources/api_server_remote_data_source_impl.h"
#include "src/features/media/application/media_application_service.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/patient/application/patient_current_controller.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/practice_server/fake_practice_server.h"
#include "testing/practice_server/picture_renditions.h"
#include "tests/app/whole_application.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;

namespace {
const QString kUser = QStringLiteral("cabinet-test");

// Screenshots go to the test's own HOME, or to ORVANTA_SCREENSHOT_DIR when a developer asks.
void saveShot(QWidget* window, const QString& name)
{
    QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/screenshots";
    }
    QDir().mkpath(folder);
    window->grab().save(folder + "/" + name + ".png");
}

ToastWidget* toastWith(const QString& description)
{
    ToastHost* host = ToastHost::instance();
    if (!host) {
        return nullptr;
    }
    for (ToastWidget* toast : host->toasts()) {
        if (toast->description() == description) {
            return toast;
        }
    }
    return nullptr;
}
} // namespace

class TestLiveSync : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void changesOfAnotherWorkstationShowHere()
    {
        QTemporaryDir workingDir;
        QVERIFY(testing::startInFolderWithForcedUser(workingDir.path(), kUser));

        testing::FakePracticeServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 32768));
        const testing::PracticePatient open =
            server.addPatient(kUser, QStringLiteral("Zoé"), QStringLiteral("Martin"));
        server.addMedia(kUser, open.id, QStringLiteral("first.jpg"),
                        testing::makeSampleJpeg(QSize(640, 480), Qt::darkCyan));

        QWidget window;
        MainApp* root = testing::startWholeApplication(window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE_WITH_TIMEOUT(root->navigator()->currentPage()->objectName(),
                                  QStringLiteral("HomePage"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(server.webSocketCount(kUser), 1, 5000);

        // This workstation shows the patient list and has a patient open.
        AppScope& scope = AppScope::instance();
        const auto patients = scope.read(patientListNotifierProvider());
        QTRY_VERIFY(patients->state().hasData());
        const PatientEntity openPatient{open.id, open.firstName, open.lastName,
                                        open.lastModifiedDate};
        PatientCurrentController().setCurrentPatient(openPatient, scope);
        const auto pictures = scope.read(mediaListNotifierProvider(), open.id);
        QTRY_VERIFY(pictures->state().hasData());

        // The other workstation, with its own device id.
        QTemporaryDir otherProfile;
        auto otherDevice = std::make_shared<DeviceIdService>(
            PreferenceStore::open(otherProfile.filePath(QStringLiteral("prefs.ini"))));
        QVERIFY(otherDevice->getDeviceId() != sl().get<DeviceIdService>()->getDeviceId());
        auto config = std::make_shared<ApiServerConfig>();
        config->setServerIp(QStringLiteral("127.0.0.1"));
        HttpClientOptions options;
        options.connectTimeoutMs = 2000;
        options.receiveTimeoutMs = 6000;
        ApiServerRemoteDataSourceImpl other(std::make_shared<HttpClient>(options), config,
                                            std::make_shared<testing::RecordingLogRepository>(),
                                            otherDevice);

        const PatientModel created = orvanta::waitFor(
            other.createPatient(QStringLiteral("anne"), QStringLiteral("PETIT"), kUser));
        QTRY_VERIFY(std::any_of(patients->state().value().begin(), patients->state().value().end(),
                                [&](const PatientEntity& p) { return p.id == created.id; }));
        QTRY_VERIFY(toastWith(QStringLiteral("Patient créé")));
        QCOMPARE(toastWith(QStringLiteral("Patient créé"))->title(), QStringLiteral("Petit Anne"));
        saveShot(&window, QStringLiteral("live_sync_patient_created"));

        const MediaModel uploaded = orvanta::waitFor(
            other.uploadMedia(testing::makeSampleJpeg(QSize(800, 600), Qt::darkMagenta, 3),
                              QStringLiteral("from-ws2.jpg"), open.id, kUser));
        QTRY_VERIFY(std::any_of(pictures->state().value().begin(), pictures->state().value().end(),
                                [&](const MediaEntity& m) { return m.id == uploaded.id; }));
        ToastWidget* pictureToast = nullptr;
        QTRY_VERIFY((pictureToast = toastWith(QStringLiteral("Photo ajoutée au patient"))));
        QCOMPARE(pictureToast->title(), QStringLiteral("Martin Zoé"));
        QVERIFY(pictureToast->thumbnail());
        QTRY_COMPARE_WITH_TIMEOUT(pictureToast->thumbnail()->state(), ToastThumbnail::State::Loaded,
                                  5000);
        saveShot(&window, QStringLiteral("live_sync_picture_uploaded"));

        // This workstation's own upload comes back as an echo and is not applied twice.
        const MediaEntity own = orvanta::waitFor(sl().get<MediaApplicationService>()->uploadMedia(
            testing::makeSampleJpeg(QSize(320, 240), Qt::darkYellow), QStringLiteral("own.jpg"),
            openPatient, scope, kUser));
        QTRY_VERIFY(server.pushedFrames().constLast().text.contains(QLatin1String("own.jpg")));
        QTest::qWait(200);
        QCOMPARE(pictures->state().value().count(own), 1);
    }
};

int main(int argc, char** argv)
{
    AppDelegate application(argc, argv);
    TestLiveSync test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_live_sync_keyring_xvfb.moc"
