// Live sync on a real X server, two workstations against the practice simulator program: this
// workstation runs the whole application (signed in with a forced id, home page shown, a patient
// page open from its card); the other one is a second application process with a home, a
// profile and a device id of its own, signed in as the same user, which creates, renames and
// deletes patients and adds, retouches and deletes pictures through its own services. The
// changes reach this workstation over the WebSocket: the patient list and the open patient's
// pictures change and the snack bars show. The time from each change to its showing here is
// printed (median and longest).
#include "linux/runner/app_delegate.h"
#include "platform/async/wait_for.h"
#include "platform/image/network_image_cache.h"
#include "platform/navigation/navigator.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_thumbnail.h"
#include "platform/widgets/toast_widget.h"
#include "src/app/main_app.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/device_id_service.h"
#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "src/features/media/application/media_application_service.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/media_list/widgets/media_group_widget.h"
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"
#include "src/features/patient/presentation/pages/patient_detail_page.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "src/features/patient/presentation/widgets/patient_widget.h"
#include "testing/practice_server/picture_renditions.h"
#include "testing/screenshots.h"
#include "testing/test_paths.h"
#include "tests/app/second_workstation.h"
#include "tests/app/whole_application.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <functional>

using namespace orvanta;

namespace {
// Both workstations sign in as this user.
const QString kUser = QStringLiteral("cabinet-test");
constexpr int kStartWaitMs = 15000;

// QVERIFY returns only from the function it stands in: a failed save marks the test as failed, but
// the caller goes on with its next step.
void saveShot(QWidget* window, const QString& name)
{
    QVERIFY(testing::saveScreenshot(window, name + QStringLiteral(".png")));
}

// True when the list holds the patient and, if a last name is given, under that name. An empty
// lastName accepts whatever name is listed, as after a creation; a rename passes the new name,
// since the id stays the same. A state without a value, as before the first load, gives false.
bool listsPatient(const std::shared_ptr<PatientListNotifier>& patients, const QString& id,
                  const QString& lastName = QString())
{
    const QList<PatientEntity>* listed = patients->state().valueOrNull();
    return listed && std::any_of(listed->begin(), listed->end(), [&](const PatientEntity& p) {
               return p.id == id && (lastName.isEmpty() || p.lastName == lastName);
           });
}

// A negative size accepts the picture at whatever size it has. A retouched picture keeps its id,
// so the caller passes the new size to tell it from the earlier one.
bool listsPicture(const std::shared_ptr<MediaListNotifier>& pictures, const QString& id,
                  qint64 size = -1)
{
    const QList<MediaEntity>* listed = pictures->state().valueOrNull();
    return listed && std::any_of(listed->begin(), listed->end(), [&](const MediaEntity& m) {
               return m.id == id && (size < 0 || m.size == size);
           });
}

// The picture's tile on the page, once it is laid out there.
MediaWidget* shownTile(QWidget* page, const QString& id)
{
    for (MediaWidget* tile : page->findChildren<MediaWidget*>()) {
        // isVisibleTo() asks whether the tile would show if the page did, so a tile that is
        // hidden, or sits in a hidden parent inside the page, does not count.
        if (tile->media().id == id && tile->isVisibleTo(page)) {
            return tile;
        }
    }
    return nullptr;
}

// Finds the first toast with exactly this description. The title is not compared, so callers check
// it themselves. Null when there is no host or no such toast.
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

// The toast once its fade-in is over, so that a screenshot shows it.
ToastWidget* shownToastWith(const QString& description)
{
    ToastWidget* toast = toastWith(description);
    // Null when the toast has no graphics effect or one of another kind; such a toast is taken as
    // fully shown below. With an opacity of 0.4 the result is still null, at 1.0 it is the toast,
    // so callers poll this in a QTRY_VERIFY.
    const auto* fade =
        toast ? qobject_cast<QGraphicsOpacityEffect*>(toast->graphicsEffect()) : nullptr;
    return toast && (!fade || fade->opacity() >= 1.0) ? toast : nullptr;
}

QJsonObject change(const QString& op, const QJsonObject& fields)
{
    QJsonObject command = fields;
    // Inserted last, so that op wins over a field of the same name.
    command.insert(QStringLiteral("op"), op);
    return command;
}
} // namespace

// One long scenario in which the stages build on each other: the simulator, this workstation, the
// other one, single changes checked in detail, then timed rounds. A failed check ends it, since
// the later stages need what the earlier ones set up.
class TestLiveSync : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void changesOfAnotherWorkstationShowHere()
    {
        const QString simulatorProgram = testing::binDir() + QStringLiteral("/orvanta-sim");
        QVERIFY2(QFileInfo::exists(simulatorProgram), qPrintable(simulatorProgram));
        QProcess simulator;
        // Keeps standard error apart from standard output; the banner is read from the former.
        simulator.setProcessChannelMode(QProcess::SeparateChannels);
        simulator.start(simulatorProgram, {QStringLiteral("--port"), QStringLiteral("32768")});
        QVERIFY(simulator.waitForStarted(5000));
        // The banner may arrive in pieces, for instance "practice ser" and then "ver on". Each
        // read returns only what is new, so the pieces are gathered here and the whole is searched
        // on every try.
        QByteArray banner;
        QTRY_VERIFY_WITH_TIMEOUT(
            (banner += simulator.readAllStandardError()).contains("practice server on"),
            kStartWaitMs);

        // Falls back to the system's temporary folder when the variable is not set. Both
        // workstations' folders are made in it, each with a unique ending in place of the XXXXXX.
        const QDir sandbox(qEnvironmentVariable("ORVANTA_TEST_SANDBOX", QDir::tempPath()));
        QTemporaryDir workingDir(sandbox.filePath(QStringLiteral("this-XXXXXX")));
        QVERIFY(testing::startInFolderWithForcedUser(workingDir.path(), kUser));
        QWidget window;
        MainApp* root = testing::startWholeApplication(window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Navigator* navigator = root->navigator();
        QTRY_COMPARE_WITH_TIMEOUT(navigator->currentPage()->objectName(),
                                  QStringLiteral("HomePage"), kStartWaitMs);
        // The changes are to arrive over this channel, so it is open before the other workstation
        // makes its first one.
        QTRY_VERIFY_WITH_TIMEOUT(sl().get<ApiServerWebSocketService>()->hasOpenChannel(),
                                 kStartWaitMs);

        // This workstation has the first of the simulator's sample patients open.
        AppScope& scope = AppScope::instance();
        // Read from the application's own scope, so the checks look at the state the running
        // application holds there and not at a list of the test's own.
        const auto patients = scope.read(patientListNotifierProvider());
        PatientDetailPage* page = nullptr;
        testing::openFirstPatientFromItsCard(navigator, kStartWaitMs, &page);
        QVERIFY(page);
        const PatientEntity openPatient = page->patient();
        // The picture list is kept per patient, hence the id as a second argument. It must have
        // loaded before the first picture is added, or that picture could come with the first load
        // instead of as a change.
        const auto pictures = scope.read(mediaListNotifierProvider(), openPatient.id);
        QTRY_VERIFY_WITH_TIMEOUT(pictures->state().hasData(), kStartWaitMs);

        // The other workstation, a process with its own profile and device id.
        QTemporaryDir otherFolder(sandbox.filePath(QStringLiteral("other-XXXXXX")));
        // Declared after its folder and therefore destroyed before it.
        testing::SecondWorkstation other;
        QVERIFY(other.start(otherFolder.path(), kUser));
        // The user is the same on both sides, so the device ids have to differ for the two to
        // count as separate workstations.
        QVERIFY(other.deviceId() != sl().get<DeviceIdService>()->getDeviceId());

        const QJsonObject created = other.call(
            change(QStringLiteral("createPatient"),
                   {{"firstName", QStringLiteral("anne")}, {"lastName", QStringLiteral("PETIT")}}));
        // On a failure the whole reply is printed, with whatever the other process said in place
        // of an id.
        QVERIFY2(created.contains("id"), QJsonDocument(created).toJson().constData());
        QTRY_VERIFY(listsPatient(patients, created.value("id").toString()));
        QTRY_VERIFY(shownToastWith(QStringLiteral("Patient créé")));
        // The names were sent as "anne" and "PETIT"; the toast puts the last name first and gives
        // both a capital and small letters.
        QCOMPARE(toastWith(QStringLiteral("Patient créé"))->title(), QStringLiteral("Petit Anne"));
        saveShot(&window, QStringLiteral("live_sync_patient_created"));

        const QJsonObject uploaded = other.call(
            change(QStringLiteral("addPicture"), {{"patientId", openPatient.id},
                                                  {"name", QStringLiteral("from-ws2.jpg")},
                                                  {"seed", 3}}));
        // A missing id reads as an empty string, which the next check turns into a failure that
        // prints the reply.
        const QString uploadedId = uploaded.value("id").toString();
        QVERIFY2(!uploadedId.isEmpty(), QJsonDocument(uploaded).toJson().constData());
        QTRY_VERIFY(listsPicture(pictures, uploadedId));
        ToastWidget* pictureToast = nullptr;
        // The assignment is part of the condition: each try looks the toast up again, and the
        // pointer is set for the checks below once the fade-in is over.
        QTRY_VERIFY((pictureToast = shownToastWith(QStringLiteral("Photo ajoutée au patient"))));
        // Both sides are put in lower case because the toast changes the case of names, as seen
        // with "Petit Anne".
        QCOMPARE(pictureToast->title().toLower(),
                 (openPatient.lastName + QLatin1Char(' ') + openPatient.firstName).toLower());
        QVERIFY(pictureToast->thumbnail());
        // The toast shows before its picture has come, so the thumbnail gets a wait of its own.
        QTRY_COMPARE_WITH_TIMEOUT(pictureToast->thumbnail()->state(), ToastThumbnail::State::Loaded,
                                  5000);
        QTRY_VERIFY(shownTile(page, uploadedId));
        saveShot(&window, QStringLiteral("live_sync_picture_uploaded"));

        // This workstation's own upload comes back as an echo and is not applied twice: the
        // other workstation's change made after it comes on the same channel after the echo.
        const MediaEntity own = orvanta::waitFor(sl().get<MediaApplicationService>()->uploadMedia(
            testing::makeSampleJpeg(QSize(320, 240), Qt::darkYellow), QStringLiteral("own.jpg"),
            openPatient, scope, kUser));
        const QJsonObject marker = other.call(
            change(QStringLiteral("createPatient"), {{"firstName", QStringLiteral("marc")},
                                                     {"lastName", QStringLiteral("REPERE")}}));
        QTRY_VERIFY(listsPatient(patients, marker.value("id").toString()));
        // 0 would mean that the upload is missing from the list, 2 that the echo added it a second
        // time.
        QCOMPARE(pictures->state().value().count(own), 1);

        // Rounds of the six kinds of change; each must show here, and how long it took is kept.
        QList<qint64> delaysMs;
        // Sends one command and waits up to five seconds for shown() to accept the reply. The
        // clock starts before the command goes out, so the time includes the other process's work
        // and its answer. An error reply is not waited on; like a change that does not show, it is
        // entered as 5000 and makes the result false.
        const auto timed = [&](const QJsonObject& command,
                               const std::function<bool(const QJsonObject&)>& shown) {
            QElapsedTimer clock;
            clock.start();
            const QJsonObject reply = other.call(command);
            const bool arrived =
                !reply.contains("error") && QTest::qWaitFor([&]() { return shown(reply); }, 5000);
            delaysMs.append(arrived ? clock.elapsed() : 5000);
            if (!arrived) {
                qWarning("not shown: %s -> %s", QJsonDocument(command).toJson().constData(),
                         QJsonDocument(reply).toJson().constData());
            }
            return arrived;
        };
        // Each round adds six times and the size is tested only between rounds: 6, 12, 18, then
        // 24. So rounds 0 to 3 run and the list ends with 24 entries.
        for (int round = 0; delaysMs.size() < 20; ++round) {
            QString patientId;
            QVERIFY(timed(change(QStringLiteral("createPatient"),
                                 {{"firstName", QStringLiteral("léa")},
                                  {"lastName", QStringLiteral("ROUX%1").arg(round)}}),
                          [&](const QJsonObject& reply) {
                              // The id is known only from the reply, so it is stored here, while
                              // waiting, for the rename and the deletion that follow.
                              patientId = reply.value("id").toString();
                              return listsPatient(patients, patientId);
                          }));
            const QString renamed = QStringLiteral("BLANC%1").arg(round);
            QVERIFY(timed(
                change(QStringLiteral("renamePatient"), {{"id", patientId},
                                                         {"firstName", QStringLiteral("léa")},
                                                         {"lastName", renamed}}),
                [&](const QJsonObject&) { return listsPatient(patients, patientId, renamed); }));
            // The toast's text is the same in every round, so only in the first does finding it
            // prove that this change raised it. The same holds for the other first-round checks
            // below.
            if (round == 0) {
                QTRY_VERIFY(shownToastWith(QStringLiteral("Patient modifié")));
                saveShot(&window, QStringLiteral("live_sync_patient_renamed"));
            }
            QVERIFY(timed(change(QStringLiteral("deletePatient"), {{"id", patientId}}),
                          [&](const QJsonObject&) { return !listsPatient(patients, patientId); }));
            if (round == 0) {
                QTRY_VERIFY(shownToastWith(QStringLiteral("Patient supprimé")));
                saveShot(&window, QStringLiteral("live_sync_patient_deleted"));
            }

            QString pictureId;
            QVERIFY(timed(change(QStringLiteral("addPicture"),
                                 {{"patientId", openPatient.id},
                                  {"name", QStringLiteral("round-%1.jpg").arg(round)},
                                  {"seed", round}}),
                          [&](const QJsonObject& reply) {
                              // The list alone is not enough here: the tile must also be on the
                              // page, since the model can change before the page is laid out
                              // again.
                              pictureId = reply.value("id").toString();
                              return listsPicture(pictures, pictureId) &&
                                     shownTile(page, pictureId);
                          }));
            QVERIFY(timed(
                change(QStringLiteral("retouchPicture"),
                       {{"patientId", openPatient.id}, {"id", pictureId}, {"seed", round + 7}}),
                [&](const QJsonObject& reply) {
                    // The reply carries the size of the retouched file, and the wait ends when the
                    // list shows that size for the same id. The seed differs from the one the
                    // picture was added with: 7 instead of 0 in the first round.
                    return listsPicture(pictures, pictureId, reply.value("size").toInteger());
                }));
            if (round == 0) {
                QTRY_VERIFY(shownToastWith(QStringLiteral("Photo retouchée")));
                // The retouched picture's thumbnail is fetched anew.
                QTRY_COMPARE_WITH_TIMEOUT(shownTile(page, pictureId)->thumbnail()->state(),
                                          MediaThumbnailWidget::State::Loaded, 5000);
                saveShot(&window, QStringLiteral("live_sync_picture_retouched"));
            }
            QVERIFY(timed(change(QStringLiteral("deletePicture"),
                                 {{"patientId", openPatient.id}, {"id", pictureId}}),
                          [&](const QJsonObject&) {
                              // Both must be gone, the entry in the list and its tile on the page.
                              return !listsPicture(pictures, pictureId) &&
                                     !shownTile(page, pictureId);
                          }));
            if (round == 0) {
                QTRY_VERIFY(shownToastWith(QStringLiteral("Photo supprimée du patient")));
                saveShot(&window, QStringLiteral("live_sync_picture_deleted"));
                // The other process takes this picture of its own window, so the request goes out
                // as a command and the reply says whether it was saved.
                QVERIFY(other
                            .call(change(QStringLiteral("screenshot"),
                                         {{"name", QStringLiteral("live_sync_other_workstation")}}))
                            .value("saved")
                            .toBool());
            }
        }
        // A sorted copy, for the median and the longest time. With 24 entries the median is the
        // one at index 12, the upper of the two middle values.
        QList<qint64> sorted = delaysMs;
        std::sort(sorted.begin(), sorted.end());
        qInfo("%lld changes of the other workstation shown here: median %lld ms, longest %lld ms",
              static_cast<long long>(sorted.size()), sorted.at(sorted.size() / 2),
              sorted.constLast());
        // Pictures still on their way would be left waiting for ever once the program ends.
        QTRY_VERIFY_WITH_TIMEOUT(NetworkImageCache::instance()->fetchesInFlight() == 0 &&
                                     QThreadPool::globalInstance()->activeThreadCount() == 0,
                                 kStartWaitMs);
        // Events that the finished work has posted to this thread are delivered now, while the
        // window and its pages still exist.
        QCoreApplication::sendPostedEvents();
        // Stopped only after the picture fetches have ended, so that none is cut off halfway.
        simulator.terminate();
        QVERIFY(simulator.waitForFinished(5000));
    }
};

// This program plays both parts. With the variable set, the process becomes the other workstation
// and returns its result as exit code; otherwise it runs the test. The check comes before qExec,
// or a process started as the other workstation would run the whole scenario itself.
int main(int argc, char** argv)
{
    AppDelegate application(argc, argv);
    if (qEnvironmentVariableIsSet(testing::kSecondWorkstationVariable)) {
        return testing::runSecondWorkstation();
    }
    TestLiveSync test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_live_sync_keyring_xvfb.moc"
