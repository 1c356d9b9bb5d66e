// Live sync on a real X server: this workstation runs the whole application (signed in with a
// forced id, home page shown, a patient open); a second workstation, with a profile and a
// device id of its own, creates, renames and deletes patients and adds, retouches and deletes
// pictures through the practice server. The changes reach this workstation over the
// WebSocket: the patient list and the open patient's pictures change and the snack bars show.
// The time from each change to its showing here is printed (median and longest).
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
#include "testing/screenshots.h"
#include "tests/app/whole_application.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace orvanta;

namespace {
const QString kUser = QStringLiteral("cabinet-test");

void saveShot(QWidget* window, const QString& name)
{
    QVERIFY(testing::saveScreenshot(window, name + QStringLiteral(".png")));
}

bool listsPatient(const std::shared_ptr<PatientListNotifier>& patients, const QString& id,
                  const QString& lastName = QString())
{
    const QList<PatientEntity>* listed = patients->state().valueOrNull();
    return listed && std::any_of(listed->begin(), listed->end(), [&](const PatientEntity& p) {
               return p.id == id && (lastName.isEmpty() || p.lastName == lastName);
           });
}

bool listsPicture(const std::shared_ptr<MediaListNotifier>& pictures, const QString& id,
                  qint64 size = -1)
{
    const QList<MediaEntity>* listed = pictures->state().valueOrNull();
    return listed && std::any_of(listed->begin(), listed->end(), [&](const MediaEntity& m) {
               return m.id == id && (size < 0 || m.size == size);
           });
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

        // This workstation's own upload comes back as an echo and is not applied twice: the
        // other workstation's change pushed after it shows that the echo has been read.
        const MediaEntity own = orvanta::waitFor(sl().get<MediaApplicationService>()->uploadMedia(
            testing::makeSampleJpeg(QSize(320, 240), Qt::darkYellow), QStringLiteral("own.jpg"),
            openPatient, scope, kUser));
        QTRY_VERIFY(server.pushedFrames().constLast().text.contains(QLatin1String("own.jpg")));
        const PatientModel marker = orvanta::waitFor(
            other.createPatient(QStringLiteral("marc"), QStringLiteral("REPERE"), kUser));
        QTRY_VERIFY(listsPatient(patients, marker.id));
        QCOMPARE(pictures->state().value().count(own), 1);

        // Rounds of the six kinds of change; each must show here, and how long it took is kept.
        QList<qint64> delaysMs;
        const auto timed = [&](const std::function<void()>& change,
                               const std::function<bool()>& shown) {
            QElapsedTimer clock;
            clock.start();
            change();
            const bool arrived = QTest::qWaitFor(shown, 5000);
            delaysMs.append(arrived ? clock.elapsed() : 5000);
            return arrived;
        };
        for (int round = 0; delaysMs.size() < 20; ++round) {
            PatientModel patient;
            QVERIFY(timed(
                [&]() {
                    patient = orvanta::waitFor(other.createPatient(
                        QStringLiteral("léa"), QStringLiteral("ROUX%1").arg(round), kUser));
                },
                [&]() { return listsPatient(patients, patient.id); }));
            QVERIFY(timed(
                [&]() {
                    orvanta::waitFor(other.updatePatient(QStringLiteral("léa"),
                                                         QStringLiteral("BLANC%1").arg(round),
                                                         patient.id, kUser));
                },
                [&]() {
                    return listsPatient(patients, patient.id, QStringLiteral("BLANC%1").arg(round));
                }));
            if (round == 0) {
                QTRY_VERIFY(toastWith(QStringLiteral("Patient modifié")));
                saveShot(&window, QStringLiteral("live_sync_patient_renamed"));
            }
            QVERIFY(timed([&]() { orvanta::waitFor(other.deletePatient(patient.id, kUser)); },
                          [&]() { return !listsPatient(patients, patient.id); }));
            if (round == 0) {
                QTRY_VERIFY(toastWith(QStringLiteral("Patient supprimé")));
                saveShot(&window, QStringLiteral("live_sync_patient_deleted"));
            }

            MediaModel picture;
            QVERIFY(timed(
                [&]() {
                    picture = orvanta::waitFor(other.uploadMedia(
                        testing::makeSampleJpeg(QSize(640, 480), Qt::darkGreen, round),
                        QStringLiteral("round-%1.jpg").arg(round), open.id, kUser));
                },
                [&]() { return listsPicture(pictures, picture.id); }));
            MediaModel retouched;
            QVERIFY(timed(
                [&]() {
                    retouched = orvanta::waitFor(other.uploadEditedMedia(
                        testing::makeSampleJpeg(QSize(640, 480), Qt::darkRed, round + 7),
                        picture.id, open.id, kUser));
                },
                [&]() { return listsPicture(pictures, picture.id, retouched.size); }));
            if (round == 0) {
                QTRY_VERIFY(toastWith(QStringLiteral("Photo retouchée")));
                saveShot(&window, QStringLiteral("live_sync_picture_retouched"));
            }
            QVERIFY(
                timed([&]() { orvanta::waitFor(other.deleteMedia(picture.id, open.id, kUser)); },
                      [&]() { return !listsPicture(pictures, picture.id); }));
            if (round == 0) {
                QTRY_VERIFY(toastWith(QStringLiteral("Photo supprimée du patient")));
                saveShot(&window, QStringLiteral("live_sync_picture_deleted"));
            }
        }
        QList<qint64> sorted = delaysMs;
        std::sort(sorted.begin(), sorted.end());
        qInfo("%lld changes of the other workstation shown here: median %lld ms, longest %lld ms",
              static_cast<long long>(sorted.size()), sorted.at(sorted.size() / 2),
              sorted.constLast());
    }
};

int main(int argc, char** argv)
{
    AppDelegate application(argc, argv);
    TestLiveSync test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_live_sync_keyring_xvfb.moc"
