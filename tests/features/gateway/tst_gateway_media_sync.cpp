/*
 * Runs passes of the gateway media sync between two fake servers: the camera gateway the pictures
 * come from and the practice server they are uploaded to. A pass looks for a user, a camera, an
 * open patient and a reachable server, then takes the pictures oldest first through download,
 * upload and delete. The tests break this chain at different points and check that a picture is
 * neither lost nor filed twice, and that a lasting failure does not fill the log. Time between
 * passes comes from a VirtualClock, so delays are tested without waiting. Both servers, the
 * service and the clock are rebuilt for each test.
 */
#include "tests/features/patient/patient_test_support.h"

#include "platform/async/fire_and_forget.h"
#include "src/core/interceptors/gateway_http_error_logging_interceptor.h"
#include "src/core/utils/require_json_map.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/connectivity/application/heartbeat_controllers.h"
#include "src/features/connectivity/presentation/state/heartbeat_slots.h"
#include "src/features/gateway/application/gateway_media_sync_application_service.h"
#include "src/features/gateway/data/gateway_http_client_initializer.h"
#include "src/features/gateway/data/storage/filed_camera_files_store.h"
#include "src/features/gateway/domain/entities/camera_file_filing.h"
#include "src/features/gateway/domain/repositories/i_gateway_repository.h"
#include "src/features/gateway/presentation/gateway_media_sync_manager.h"
#include "src/features/media/application/media_application_service.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/patient/application/patient_current_controller.h"
#include "testing/gateway/fake_gateway.h"
#include "testing/test_config.h"
#include "testing/tls/test_certificates.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
const QString kUser = QStringLiteral("dr.martin@example.com");
const QString kPatientId = QStringLiteral("p-zoe");
// The virtual clock starts here and the pictures are dated around it, so a test can order them by
// adding a few seconds.
constexpr qint64 kMorningMs = 1'700'000'000'000;

// Gives the full path under which the fake gateway keeps a picture added by its bare name, as the
// checks on the gateway need it.
QString pathOf(const QString& name)
{
    return QStringLiteral("/DCIM/100CAMERA/") + name;
}
} // namespace

// Holds both ends of the sync and the service between them. The helpers read the servers' own
// records, not the service's state, so the tests judge what really went over the wire.
class TestGatewayMediaSync : public QObject {
    Q_OBJECT

private:
    // Carries the practice server, the signed-in user and the scope that passes run in. It is
    // created first and released last, since the other members work with it.
    std::unique_ptr<PatientFeatureFixture> m_fixture;
    std::unique_ptr<FakeGateway> m_gateway;
    // Registered under the name "gatewayLog" in place of the real log, so that tests can count
    // entries.
    std::shared_ptr<RecordingLogRepository> m_gatewayLog;
    // Refusal delays and the manager's pause are measured on this clock. It moves when a test
    // calls advanceMs(), so two passes in a row happen at the same instant.
    std::shared_ptr<VirtualClock> m_clock;
    std::shared_ptr<HeartbeatSlots> m_heartbeats;
    // Remembers between passes which pictures wait and which are filed but not yet deleted.
    // Replacing it is how a test plays a restart of the application.
    std::shared_ptr<GatewayMediaSyncApplicationService> m_service;
    PatientEntity m_patient;
    // What happened, in order: "download NAME", "upload NAME" (the server's answer), "delete NAME".
    QStringList m_events;

    // Runs one pass to its end, and lets through the exception when the pass fails as a whole.
    void pass() { orvanta::waitFor(m_service->execute(m_fixture->scope(), m_heartbeats)); }
    // A service as the application builds it at start, keeping its filed pictures in a store.
    void startService(std::shared_ptr<FiledCameraFilesStore> store = nullptr)
    {
        // Assigning a new service drops the previous one with what it held in memory. Only what
        // was written to the store can reach the new one, and with no store nothing carries over.
        m_service = std::make_shared<GatewayMediaSyncApplicationService>(
            sl().get<IGatewayRepository>(), sl().get<IApiServerRepository>(),
            sl().get<ApiServerConfig>(), sl().get<GetCurrentIdUseCase>(),
            sl().get<GatewayHeartbeatController>(), sl().get<PatientCurrentController>(),
            sl().get<MediaApplicationService>(), m_clock, std::move(store));
    }
    void openPatient()
    {
        PatientCurrentController().setCurrentPatient(m_patient, m_fixture->scope());
    }
    void closePatient() { PatientCurrentController().resetCurrentPatient(m_fixture->scope()); }
    static QString fileNameOf(const PracticeReceivedRequest& request)
    {
        // A multipart form mixes plain fields and files; the first part with a file name is the
        // picture. The result is empty when the form holds no file.
        for (const PracticeMultipartPart& part : request.parts) {
            if (part.fileName) {
                return *part.fileName;
            }
        }
        return {};
    }
    // The pictures the server accepted, in order.
    QStringList uploads() const
    {
        QStringList names;
        for (const PracticeReceivedRequest& request :
             m_fixture->server().requestsFor(FakePracticeServer::routeUploadMedia())) {
            // Only 2xx answers count, so an upload refused with 400 or 500 is left out, although
            // the request did reach the server.
            if (request.answeredStatus >= 200 && request.answeredStatus < 300) {
                names.append(fileNameOf(request));
            }
        }
        return names;
    }
    int requestsTo(const QString& path) const
    {
        return static_cast<int>(m_gateway->requestsTo(path).size());
    }
    int logged(const QString& message) const
    {
        // Counts the entries whose text equals the message exactly, whatever their level.
        return static_cast<int>(m_gatewayLog->messages().count(message));
    }
    int errorsAbout(const QString& fullPath) const
    {
        int count = 0;
        for (const auto& entry : m_gatewayLog->entries(RecordingLogRepository::Level::Error)) {
            // Looks for the path anywhere in the text, as the wording around it varies with the
            // cause of the failure.
            count += entry.message.contains(fullPath) ? 1 : 0;
        }
        return count;
    }
    QStringList filedIds()
    {
        QStringList ids;
        // Reads the patient's media list as the interface sees it. The result is empty as long as
        // the list does not exist or has no data, so callers wait with QTRY_COMPARE.
        const auto list = m_fixture->scope().peek(mediaListNotifierProvider(), kPatientId);
        if (list && list->state().hasData()) {
            for (const MediaEntity& media : list->state().value()) {
                ids.append(media.id);
            }
        }
        return ids;
    }

private Q_SLOTS:
    // The order matters: the user and patient first, then the configuration, the log and the HTTP
    // client, and only then the gateway feature, which is initialised on top of them. The service
    // comes last because it takes its collaborators from the locator.
    void init()
    {
        m_fixture = std::make_unique<PatientFeatureFixture>();
        QVERIFY(m_fixture->isListening());
        m_fixture->signInAs(kUser);
        // The patient is created on the server first and m_patient copied from it, so both sides
        // know the same identifier.
        const PracticePatient stored =
            m_fixture->server().addPatient(kUser, QStringLiteral("Zoé"), QStringLiteral("Martin"),
                                           QDateTime::currentDateTimeUtc().addDays(-1), kPatientId);
        m_patient =
            PatientEntity{stored.id, stored.firstName, stored.lastName, stored.lastModifiedDate};

        writeConfigSection(QStringLiteral("gateway"),
                           QJsonObject{{QStringLiteral("address"), QStringLiteral("127.0.0.1")}});
        m_gatewayLog = std::make_shared<RecordingLogRepository>();
        sl().registerSingleton<ILogRepository>(m_gatewayLog, QStringLiteral("gatewayLog"));
        QFile certificate(testTlsCertificatePath(TestTlsIdentity::PinnedGateway));
        QVERIFY(certificate.open(QIODevice::ReadOnly));
        // The client is built from the text of the test certificate, so it accepts the fake
        // gateway. The second argument points to a folder that does not exist.
        sl().registerSingleton<HttpClient>(
            GatewayHttpClientInitializer::init(QString::fromUtf8(certificate.readAll()),
                                               QStringLiteral("/nonexistent")),
            QStringLiteral("gatewayHttpClient"));
        orvanta::waitFor(initFeatureGateway());

        m_gateway = std::make_unique<FakeGateway>();
        QVERIFY(m_gateway->listen());
        m_events.clear();
        connect(m_gateway.get(), &FakeGateway::requestServed, this, [this](const QString& path) {
            // The request just served is the last one recorded for its path. Its first query value
            // is the full path, from which the part after the last slash is kept:
            // "/DCIM/100CAMERA/t1.jpg" gives "t1.jpg".
            const QString name =
                m_gateway->requestsTo(path).last().query.value(0).second.section('/', -1);
            if (path == QStringLiteral("/camera/file/download")) {
                m_events.append(QStringLiteral("download ") + name);
            } else if (path == QStringLiteral("/camera/file/delete")) {
                m_events.append(QStringLiteral("delete ") + name);
            }
        });
        // Listens to the answer, not the arrival, so "upload" in m_events marks the moment the
        // server has replied. The status is ignored here; uploads() is the helper that tells
        // accepted pictures from refused ones.
        connect(&m_fixture->server(), &FakePracticeServer::requestAnswered, this,
                [this](const QString& route, int) {
                    if (route == FakePracticeServer::routeUploadMedia()) {
                        m_events.append(QStringLiteral("upload ") +
                                        fileNameOf(m_fixture->server().requestsFor(route).last()));
                    }
                });

        m_clock = std::make_shared<VirtualClock>(kMorningMs);
        m_heartbeats = std::make_shared<HeartbeatSlots>();
        startService();
    }

    void cleanup()
    {
        // The service goes first, while both servers it talks to still exist. Destroying the
        // servers also ends the connections made in init(), so nothing writes to m_events
        // afterwards.
        m_service.reset();
        m_gateway.reset();
        m_fixture.reset();
    }

    void picturesGoOldestFirstToTheOpenPatientThenLeaveTheGateway()
    {
        // Added in the order 3, 1, 2, so that neither the order of adding nor its reverse gives
        // the expected result.
        m_gateway->addCameraPicture(QStringLiteral("t3.jpg"), kMorningMs + 3000);
        m_gateway->addCameraPicture(QStringLiteral("t1.jpg"), kMorningMs + 1000);
        m_gateway->addCameraPicture(QStringLiteral("t2.jpg"), kMorningMs + 2000);
        openPatient();
        pass();
        // Each picture leaves the gateway only after the server answered its upload.
        QCOMPARE(m_events, QStringList({"download t1.jpg", "upload t1.jpg", "delete t1.jpg",
                                        "download t2.jpg", "upload t2.jpg", "delete t2.jpg",
                                        "download t3.jpg", "upload t3.jpg", "delete t3.jpg"}));
        QVERIFY(m_gateway->cameraFiles().isEmpty());
        // The picture must go to the patient who is open, whom the server knows by this parameter
        // of the upload form.
        QCOMPARE(m_fixture->server()
                     .requestsFor(FakePracticeServer::routeUploadMedia())
                     .first()
                     .parameters.value(QStringLiteral("patientId"))
                     .toString(),
                 kPatientId);
        // The media list is updated apart from the pass, so its content is awaited, not read at
        // once.
        QTRY_COMPARE(filedIds().size(), 3);
        QVERIFY(m_heartbeats->gatewayHeartbeatProvider->status());
        QCOMPARE(logged(QStringLiteral("Found 3 files to download from the camera")), 1);
        QCOMPARE(logged(QStringLiteral("Camera Caméra de test detected")), 1);
        QCOMPARE(m_gatewayLog->entries(RecordingLogRepository::Level::Error).size(), 0);
    }

    // The heartbeat column shows how far the pass got: it stays false when the user or the camera
    // is missing, and is true once a camera was seen, even if the patient or the server is
    // missing. A camera name made of blanks counts as no camera.
    void earlyEnds_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<bool>("heartbeat");
        QTest::newRow("no user") << "no user"
                                 << "Failed to get user ID" << false;
        QTest::newRow("no camera") << "no camera"
                                   << "No camera detected" << false;
        QTest::newRow("blank camera") << "blank camera"
                                      << "No camera detected" << false;
        QTest::newRow("no patient") << "no patient"
                                    << "No current patient selected" << true;
        QTest::newRow("server down") << "server down"
                                     << "Couldn't reach API Server" << true;
    }

    // Nothing moves, and a state that lasts is logged once, not at every pass.
    void earlyEnds()
    {
        QFETCH(QString, state);
        QFETCH(QString, logLine);
        QFETCH(bool, heartbeat);
        m_gateway->addCameraPicture(QStringLiteral("a.jpg"), kMorningMs);
        openPatient();
        // A picture and an open patient are already there, so the state set here is the only thing
        // that stops the pass.
        if (state == QStringLiteral("no user")) {
            sl().get<CurrentUserService>()->setUserId(QString());
        } else if (state == QStringLiteral("no camera")) {
            m_gateway->setCameraName(std::nullopt);
        } else if (state == QStringLiteral("blank camera")) {
            m_gateway->setCameraName(QStringLiteral("  "));
        } else if (state == QStringLiteral("no patient")) {
            closePatient();
        } else {
            m_fixture->server().close();
        }
        // Three passes in the same state must leave one line in the log, not three.
        for (int i = 0; i < 3; ++i) {
            pass();
        }
        QCOMPARE(logged(logLine), 1);
        QCOMPARE(requestsTo(QStringLiteral("/camera/file/download")), 0);
        QCOMPARE(uploads().size(), 0);
        QVERIFY(m_gateway->hasCameraFile(pathOf(QStringLiteral("a.jpg"))));
        // The gateway's heartbeat speaks of the camera side only: a missing patient or practice
        // server must not show it as lost.
        QCOMPARE(bool(m_heartbeats->gatewayHeartbeatProvider->status()), heartbeat);
    }

    void uploadFailureKeepsThePictureAndALaterPassSendsItOnce()
    {
        PracticeRouteScript failure;
        // Only the first upload fails; the server then answers normally again.
        failure.times = 1;
        failure.statusCode = 500;
        m_fixture->server().scriptRoute(FakePracticeServer::routeUploadMedia(), failure);
        m_gateway->addCameraPicture(QStringLiteral("a.jpg"), kMorningMs);
        openPatient();
        pass();
        // A picture may leave the gateway only once the server has accepted it, so after a 500 it
        // is still there and no delete was even tried.
        QVERIFY(m_gateway->hasCameraFile(pathOf(QStringLiteral("a.jpg"))));
        QCOMPARE(requestsTo(QStringLiteral("/camera/file/delete")), 0);
        QCOMPARE(errorsAbout(pathOf(QStringLiteral("a.jpg"))), 1);
        // A refused picture waits before its next try.
        pass();
        QCOMPARE(requestsTo(QStringLiteral("/camera/file/download")), 1);
        // Moves the clock by exactly the delay, which shows that a picture becomes due at its
        // limit and not just after it.
        m_clock->advanceMs(GatewayMediaSyncApplicationService::kFirstRefusalDelayMs);
        pass();
        // The second of these passes finds nothing left to do; the single upload below proves the
        // picture was not sent twice.
        pass();
        QVERIFY(!m_gateway->hasCameraFile(pathOf(QStringLiteral("a.jpg"))));
        QCOMPARE(uploads(), QStringList({"a.jpg"}));
        QTRY_COMPARE(filedIds().size(), 1);
    }

    void aPictureRefusedForGoodBacksOffAndIsLoggedOnce()
    {
        PracticeRouteScript refusal;
        // No number of times is set, unlike the test above, so the refusal holds for every upload.
        refusal.statusCode = 400;
        m_fixture->server().scriptRoute(FakePracticeServer::routeUploadMedia(), refusal);
        m_gateway->addCameraPicture(QStringLiteral("bad.jpg"), kMorningMs);
        openPatient();
        // One minute of passes a second apart.
        for (int second = 0; second < 60; ++second) {
            pass();
            m_clock->advanceMs(1000);
        }
        // Tried at 0, 5, 15 and 35 s: the delay doubles.
        QCOMPARE(requestsTo(QStringLiteral("/camera/file/download")), 4);
        QCOMPARE(errorsAbout(pathOf(QStringLiteral("bad.jpg"))), 1);
        QVERIFY(m_gateway->hasCameraFile(pathOf(QStringLiteral("bad.jpg"))));
    }

    void aFailedDeleteIsRetriedWithoutASecondUpload()
    {
        // The last argument limits the failure to one delete; the next one gets the gateway's
        // normal answer.
        m_gateway->script(QStringLiteral("/camera/file/delete"),
                          FakeGateway::errorAnswer(500, QStringLiteral("Disque occupé")), 1);
        m_gateway->addCameraPicture(QStringLiteral("a.jpg"), kMorningMs);
        openPatient();
        pass();
        QVERIFY(m_gateway->hasCameraFile(pathOf(QStringLiteral("a.jpg"))));
        QCOMPARE(uploads(), QStringList({"a.jpg"}));
        // This pass sends only the missing delete, with no new download or upload, and the one
        // after it has nothing to do. That makes one download and two deletes in all.
        pass();
        pass();
        QVERIFY(!m_gateway->hasCameraFile(pathOf(QStringLiteral("a.jpg"))));
        QCOMPARE(uploads(), QStringList({"a.jpg"}));
        QCOMPARE(requestsTo(QStringLiteral("/camera/file/download")), 1);
        QCOMPARE(requestsTo(QStringLiteral("/camera/file/delete")), 2);
    }

    // The application closes before the gateway takes the delete: after the restart the picture
    // is only deleted, not filed a second time (perhaps under another patient).
    void aFailedDeleteSurvivesARestart()
    {
        // The folder lasts for the test only, while both services below open the same path in it,
        // as two runs of the application would.
        QTemporaryDir folder;
        const QString storePath = folder.filePath(QStringLiteral("filed_camera_files.json"));
        startService(std::make_shared<FiledCameraFilesStore>(storePath));
        m_gateway->script(QStringLiteral("/camera/file/delete"),
                          FakeGateway::errorAnswer(500, QStringLiteral("Disque occupé")), 1);
        m_gateway->addCameraPicture(QStringLiteral("a.jpg"), kMorningMs);
        openPatient();
        pass();
        QCOMPARE(uploads(), QStringList({"a.jpg"}));
        // The upload was accepted but the delete failed, so the picture must be on disk by the end
        // of the pass: the application may close at any time after it.
        QVERIFY(QFile::exists(storePath));

        // A second store object on the same path makes the new service read the file, not memory
        // left over from the first one.
        startService(std::make_shared<FiledCameraFilesStore>(storePath));
        pass();
        QVERIFY(!m_gateway->hasCameraFile(pathOf(QStringLiteral("a.jpg"))));
        QCOMPARE(uploads(), QStringList({"a.jpg"}));
        QCOMPARE(requestsTo(QStringLiteral("/camera/file/download")), 1);
        // Once the delete has gone through, nothing is left to remember and the file itself is
        // removed.
        QVERIFY(!QFile::exists(storePath));
    }

    // What is kept names one picture: another one under the same name is new, and a kept
    // picture that left the gateway is forgotten.
    void aKeptPictureIsForgottenOnceOffTheGateway()
    {
        QTemporaryDir folder;
        const auto store = std::make_shared<FiledCameraFilesStore>(
            folder.filePath(QStringLiteral("filed_camera_files.json")));
        // Dated one day before the new picture, 86,400,000 ms, under the same path. Adding it and
        // clearing the gateway at once is a way to get its details without leaving it there.
        const FakeCameraFile old =
            m_gateway->addCameraPicture(QStringLiteral("a.jpg"), kMorningMs - 86'400'000);
        m_gateway->clearCameraFiles();
        // Plays an earlier run that filed the old picture but could not delete it. The entity
        // carries the date as well as the path, which is what sets it apart from the new one.
        QVERIFY(store->save({CameraFileEntity{old.fullPath, old.content.size(), old.mimeType,
                                              QDateTime::fromMSecsSinceEpoch(old.timestampMs)}}));
        startService(store);
        m_gateway->addCameraPicture(QStringLiteral("a.jpg"), kMorningMs);
        openPatient();
        pass();
        // If the path alone were compared, the new picture would pass for one already filed and be
        // deleted without an upload. It must be uploaded first.
        QCOMPARE(uploads(), QStringList({"a.jpg"}));
        QVERIFY(m_gateway->cameraFiles().isEmpty());
        QVERIFY(store->load().isEmpty());
        QVERIFY(!QFile::exists(store->filePath()));
    }

    void aGatewayThatDisappearsMidPassLosesNothing()
    {
        // The three pictures end in three different states: the first filed and deleted, the
        // second filed but still on the gateway, the third not yet touched.
        m_gateway->addCameraPicture(QStringLiteral("t1.jpg"), kMorningMs + 1000);
        m_gateway->addCameraPicture(QStringLiteral("t2.jpg"), kMorningMs + 2000);
        m_gateway->addCameraPicture(QStringLiteral("t3.jpg"), kMorningMs + 3000);
        openPatient();
        // The gateway goes away once the server has filed the second picture.
        connect(&m_fixture->server(), &FakePracticeServer::requestAnswered, this,
                [this](const QString& route, int) {
                    // The condition is met by the second accepted upload, before the sync can ask
                    // for its delete. The gateway is closed at that point.
                    if (route == FakePracticeServer::routeUploadMedia() && uploads().size() == 2) {
                        m_gateway->close();
                    }
                });
        pass();
        QCOMPARE(uploads(), QStringList({"t1.jpg", "t2.jpg"}));
        // The second and third pictures are left, and only the first got its delete through.
        QCOMPARE(m_gateway->cameraFiles().size(), 2);
        QCOMPARE(requestsTo(QStringLiteral("/camera/file/delete")), 1);
        QVERIFY(m_gateway->listen());
        // With the gateway back, the second picture only needs its delete, while the third goes
        // through the whole chain. The second must not appear twice among the uploads.
        pass();
        pass();
        QVERIFY(m_gateway->cameraFiles().isEmpty());
        QCOMPARE(uploads(), QStringList({"t1.jpg", "t2.jpg", "t3.jpg"}));
    }

    void closingThePatientMidPassStopsAfterThePictureUnderWay()
    {
        m_gateway->addCameraPicture(QStringLiteral("t1.jpg"), kMorningMs + 1000);
        m_gateway->addCameraPicture(QStringLiteral("t2.jpg"), kMorningMs + 2000);
        openPatient();
        connect(&m_fixture->server(), &FakePracticeServer::requestReceived, this,
                [this](const QString& route) {
                    // Reacts when the upload arrives, before it is answered, so the patient closes
                    // in the middle of the first picture. That picture is still finished and
                    // deleted, since the server accepts it.
                    if (route == FakePracticeServer::routeUploadMedia()) {
                        closePatient();
                    }
                });
        pass();
        QCOMPARE(m_events, QStringList({"download t1.jpg", "upload t1.jpg", "delete t1.jpg"}));
        QVERIFY(m_gateway->hasCameraFile(pathOf(QStringLiteral("t2.jpg"))));
        // The patient is looked up again before the second picture, so the pass stops there and
        // says why.
        QCOMPARE(m_gatewayLog->messages().last(), QStringLiteral("No current patient selected"));
    }

    void overlappingPassesUploadEachPictureOnce()
    {
        m_gateway->addCameraPicture(QStringLiteral("a.jpg"), kMorningMs);
        m_gateway->addCameraPicture(QStringLiteral("b.jpg"), kMorningMs + 1000);
        openPatient();
        // A coroutine starts running when it is called, so both passes are under way before either
        // one is awaited. They share the service, which must keep them from taking the same
        // picture.
        QCoro::Task<> first = m_service->execute(m_fixture->scope(), m_heartbeats);
        QCoro::Task<> second = m_service->execute(m_fixture->scope(), m_heartbeats);
        orvanta::waitFor(std::move(first));
        orvanta::waitFor(std::move(second));
        QCOMPARE(uploads(), QStringList({"a.jpg", "b.jpg"}));
        QVERIFY(m_gateway->cameraFiles().isEmpty());
    }

    // The line column holds the exact log text to look for. It is empty for the largest listing,
    // where only the number of errors is checked.
    void anOverlongListingIsRefusedWithoutStallingTheWindow_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("line");
        // Over 64 MiB: refused as soon as the answer announces its length.
        QTest::newRow("1,000,000 entries") << 1'000'000 << QString();
        // Small enough to read, one entry too many.
        QTest::newRow("100,001 entries")
            << 100'001
            << QStringLiteral("Couldn't read the camera files: The camera file listing holds "
                              "more than 100000 files");
    }

    // A listing a camera could never hold fails the pass before it is built, on a worker thread:
    // the window keeps answering meanwhile (the longest stall is reported), nothing is
    // downloaded and the failure is logged once however many passes meet it.
    void anOverlongListingIsRefusedWithoutStallingTheWindow()
    {
        QFETCH(int, entries);
        QFETCH(QString, line);
        // Adds the client's own error logging to the sync's, so the single error expected below
        // covers both of them together.
        sl().get<HttpClient>(QStringLiteral("gatewayHttpClient"))
            ->addInterceptor(std::make_shared<GatewayHttpErrorLoggingInterceptor>(m_gatewayLog));
        QByteArray listing = "[";
        // An entry takes about 108 bytes, so 110 per entry avoids growing the buffer again and
        // again. A million entries make about 108 MB, above the 64 MiB mark, and 100,001 make
        // about 11 MB, below it.
        listing.reserve(qsizetype(entries) * 110);
        for (int i = 0; i < entries; ++i) {
            listing += (i ? ",{\"fullPath\":\"/DCIM/100CAMERA/IMG_"
                          : "{\"fullPath\":\"/DCIM/100CAMERA/IMG_") +
                       QByteArray::number(i) +
                       ".jpg\",\"size\":1000,\"mimeType\":\"image/jpeg\",\"timestamp\":" +
                       QByteArray::number(kMorningMs + i) + "}";
        }
        listing += "]";
        // The gateway serves from its own thread: what is measured is this side's work only.
        m_gateway.reset();
        QThread gatewayThread;
        QObject gatewayContext;
        // Calls invoked on this object run on its thread. The gateway is created through it, and
        // so belongs to that thread and is served by its event loop.
        gatewayContext.moveToThread(&gatewayThread);
        gatewayThread.start();
        FakeGateway* gateway = nullptr;
        bool listening = false;
        // The blocking call returns once the function has run, so gateway and listening can be
        // read here without a lock, and the captured locals are still alive while it runs.
        QMetaObject::invokeMethod(
            &gatewayContext,
            [&]() {
                gateway = new FakeGateway();
                listening = gateway->listen();
                gateway->addCameraPicture(QStringLiteral("a.jpg"), kMorningMs);
                FakeHttpAnswer answer = FakeHttpAnswer::bytes(200, listing, "application/json");
                if (listing.size() > 64 * 1024 * 1024) {
                    // Refused from its announced length, the body is never read: sent a piece
                    // at a time, it stops when the camera side hangs up, and the gateway's
                    // thread is free for the next pass instead of pushing 100 MB nobody reads.
                    answer.bodyChunks = 1000;
                    answer.chunkIntervalMs = 5;
                }
                gateway->script(QStringLiteral("/camera/files"), answer);
            },
            Qt::BlockingQueuedConnection);
        // Also runs when a check fails early. The gateway is deleted on its own thread while that
        // thread's event loop still turns, and only then is the thread stopped; a QThread must not
        // be destroyed while running.
        const auto stopGateway = qScopeGuard([&]() {
            QMetaObject::invokeMethod(
                &gatewayContext, [&]() { delete gateway; }, Qt::BlockingQueuedConnection);
            gatewayThread.quit();
            gatewayThread.wait();
        });
        QVERIFY(listening);
        openPatient();

        QElapsedTimer sinceTick;
        qint64 longestStallMs = 0;
        QTimer ticker;
        ticker.setInterval(5);
        // The timer should fire about every 5 ms. restart() returns the time since the previous
        // tick, so if the window's thread is busy for 300 ms, the late tick reports about 300. The
        // longest gap is kept.
        connect(&ticker, &QTimer::timeout, this,
                [&]() { longestStallMs = std::max(longestStallMs, sinceTick.restart()); });
        int refusals = 0;
        for (int i = 0; i < 3; ++i) {
            // The clock is restarted before each pass, so the time between two passes is not
            // counted as a stall.
            sinceTick.start();
            ticker.start();
            try {
                pass();
            } catch (const std::exception&) {
                // A refused listing makes the whole pass throw, unlike a refused picture, which is
                // noted while the pass goes on.
                ++refusals;
            }
            ticker.stop();
        }
        qInfo("Longest stall of the window while a %d-entry listing was refused: %lld ms", entries,
              longestStallMs);
        QCOMPARE(refusals, 3);
        int downloads = -1;
        // The gateway belongs to the other thread, so its records are read there. The starting
        // value of -1 can't be mistaken for a count of zero.
        QMetaObject::invokeMethod(
            &gatewayContext,
            [&]() {
                downloads =
                    int(gateway->requestsTo(QStringLiteral("/camera/file/download")).size());
            },
            Qt::BlockingQueuedConnection);
        QCOMPARE(downloads, 0);
        QStringList errors;
        for (const RecordingLogRepository::Entry& entry :
             m_gatewayLog->entries(RecordingLogRepository::Level::Error)) {
            errors.append(entry.errorText());
        }
        // Three failed passes must leave one error in all; the texts are shown if there are more,
        // or none.
        QVERIFY2(errors.size() == 1, qPrintable(errors.join(QLatin1Char('\n'))));
        if (!line.isEmpty()) {
            QCOMPARE(logged(line), 1);
        }
    }

    // A gateway that answers a download with a page instead of the picture: nothing is filed,
    // the camera keeps its file, and it waits as a refused picture before its next try.
    void aDownloadThatIsNotAJpegIsNeverFiled()
    {
        // Scripted without a number of times, so every download gets the page until clearScripts()
        // is called. The status is 200, so only the content shows that this is no picture.
        m_gateway->script(QStringLiteral("/camera/file/download"),
                          FakeHttpAnswer::text(200,
                                               QStringLiteral("<html><body>Portail</body></html>"),
                                               QStringLiteral("text/html")));
        m_gateway->addCameraPicture(QStringLiteral("a.jpg"), kMorningMs);
        openPatient();
        // The clock does not move, so the second and third passes find the picture still waiting:
        // one download and one error in all.
        for (int i = 0; i < 3; ++i) {
            pass();
        }
        QCOMPARE(requestsTo(QStringLiteral("/camera/file/download")), 1);
        QCOMPARE(uploads().size(), 0);
        QCOMPARE(requestsTo(QStringLiteral("/camera/file/delete")), 0);
        QVERIFY(m_gateway->hasCameraFile(pathOf(QStringLiteral("a.jpg"))));
        QCOMPARE(errorsAbout(pathOf(QStringLiteral("a.jpg"))), 1);

        // With the normal answer back and the delay over, the same picture goes through, which
        // shows that the refusal was not final.
        m_gateway->clearScripts();
        m_clock->advanceMs(GatewayMediaSyncApplicationService::kFirstRefusalDelayMs);
        pass();
        QCOMPARE(uploads(), QStringList({"a.jpg"}));
        QVERIFY(!m_gateway->hasCameraFile(pathOf(QStringLiteral("a.jpg"))));
    }

    // Each row changes one fake picture: an empty content keeps its JPEG bytes, and a size of 0
    // leaves that size as it is. The downloads column counts the tries during ten passes one
    // second apart, and filed tells whether the picture ends up on the server.
    void filesThatCanNeverBeFiledAreNotDownloadedAgainAndAgain_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("listedSize");
        QTest::addColumn<qint64>("announcedSize");
        QTest::addColumn<int>("downloads");
        QTest::addColumn<bool>("filed");
        // One byte above the limit, the smallest size that must be refused.
        const qint64 tooLarge = kMaxCameraFileBytes + 1;
        const QByteArray raw("RAW sensor data");
        // Told by the listing: never downloaded.
        QTest::newRow("a RAW listed with its type")
            << "never.jpg"
            << "image/x-canon-cr3" << raw << qint64(0) << qint64(0) << 0 << false;
        QTest::newRow("a video listed with its type")
            << "never.jpg"
            << "video/mp4" << QByteArray("ftypmp42 video") << qint64(0) << qint64(0) << 0 << false;
        QTest::newRow("a file listed above the limit")
            << "never.jpg"
            << "image/jpeg" << QByteArray() << tooLarge << tooLarge << 0 << false;
        QTest::newRow("a RAW listed with no type")
            << "never.nef"
            << "" << raw << qint64(0) << qint64(0) << 0 << false;
        QTest::newRow("a file named .CR3 listed with no type")
            << "IMG_0001.CR3"
            << "" << raw << qint64(0) << qint64(0) << 0 << false;
        // A generic binary type says nothing: the name tells.
        QTest::newRow("a RAW typed application/octet-stream")
            << "IMG_0002.CR3"
            << "application/octet-stream" << raw << qint64(0) << qint64(0) << 0 << false;
        QTest::newRow("a video typed Binary/Octet-Stream")
            << "MVI_0003.mp4"
            << "Binary/Octet-Stream" << QByteArray("ftypmp42 video") << qint64(0) << qint64(0) << 0
            << false;
        // Told by its download only: tried again after 5 s, then 10 s.
        QTest::newRow("a download above the limit")
            << "never.jpg"
            << "image/jpeg" << QByteArray() << qint64(0) << tooLarge << 2 << false;
        // A type that names no picture: the bytes decide, and they are a JPEG.
        QTest::newRow("a JPEG typed application/octet-stream")
            << "octets.jpg"
            << "application/octet-stream" << QByteArray() << qint64(0) << qint64(0) << 1 << true;
    }

    // A file the sync could never file waits as a refused one, logged once, and the pictures
    // beside it go through; a JPEG whose listed type says nothing of it is filed.
    void filesThatCanNeverBeFiledAreNotDownloadedAgainAndAgain()
    {
        QFETCH(QString, name);
        QFETCH(QString, mimeType);
        QFETCH(QByteArray, content);
        QFETCH(qint64, listedSize);
        QFETCH(qint64, announcedSize);
        QFETCH(int, downloads);
        QFETCH(bool, filed);
        // Added and cleared at once to get a picture with its path and JPEG content filled in. It
        // is then altered and added again in its final form.
        FakeCameraFile file = m_gateway->addCameraPicture(name, kMorningMs);
        m_gateway->clearCameraFiles();
        file.mimeType = mimeType;
        if (!content.isEmpty()) {
            file.content = content;
        }
        if (listedSize > 0) {
            file.listedSize = listedSize;
        }
        if (announcedSize > 0) {
            file.announcedSize = announcedSize;
        }
        m_gateway->addCameraFile(file);
        // A normal picture, dated after the odd one and so handled after it. It shows that a
        // refused file does not block those behind it.
        m_gateway->addCameraPicture(QStringLiteral("good.jpg"), kMorningMs + 1000);
        openPatient();
        // The passes run at 0 to 9 s. A file refused after its download is tried at 0 and 5 s, and
        // would be due again at 15 s, hence the two downloads of its row.
        for (int second = 0; second < 10; ++second) {
            pass();
            m_clock->advanceMs(1000);
        }
        QCOMPARE(m_events.count(QStringLiteral("download ") + name), downloads);
        QCOMPARE(uploads(), filed ? QStringList({name, "good.jpg"}) : QStringList({"good.jpg"}));
        QCOMPARE(m_gateway->hasCameraFile(file.fullPath), !filed);
        // A file that can't be filed leaves one error however many passes meet it, and a filed one
        // leaves none.
        QCOMPARE(errorsAbout(file.fullPath), filed ? 0 : 1);
    }

    // A name the upload form cannot carry is refused by the client itself: it waits like a
    // picture the server refused, neither downloaded nor logged every second.
    void aNameTheUploadCannotCarryBacksOff()
    {
        // A carriage return and line feed end a header line in a multipart form, so this name
        // cannot be written in the part that carries the file.
        const QString name = QStringLiteral("bad\r\nname.jpg");
        m_gateway->addCameraPicture(name, kMorningMs);
        m_gateway->addCameraPicture(QStringLiteral("good.jpg"), kMorningMs + 1000);
        openPatient();
        for (int second = 0; second < 60; ++second) {
            pass();
            m_clock->advanceMs(1000);
        }
        // The one download belongs to good.jpg, as its upload below shows. The bad name is refused
        // before its bytes are even fetched.
        QCOMPARE(requestsTo(QStringLiteral("/camera/file/download")), 1);
        QCOMPARE(uploads(), QStringList({"good.jpg"}));
        QCOMPARE(errorsAbout(pathOf(name)), 1);
        QVERIFY(m_gateway->hasCameraFile(pathOf(name)));
    }

    // A download failing at every pass leaves two entries in the gateway log, the client's and
    // the sync's, however long it lasts; its end is one line each.
    void aFailureRepeatedEveryPassIsLoggedWhenItStartsAndEnds()
    {
        // Adds the client's own error log, so the test can check that it stays as quiet as the
        // sync's during a long failure.
        sl().get<HttpClient>(QStringLiteral("gatewayHttpClient"))
            ->addInterceptor(std::make_shared<GatewayHttpErrorLoggingInterceptor>(m_gatewayLog));
        // Exactly as many failures as there are passes in the loop, so the next pass is the first
        // to succeed.
        m_gateway->script(QStringLiteral("/camera/file/download"),
                          FakeGateway::errorAnswer(500, QStringLiteral("Carte pleine")), 30);
        m_gateway->addCameraPicture(QStringLiteral("a.jpg"), kMorningMs);
        openPatient();
        for (int i = 0; i < 30; ++i) {
            pass();
            m_clock->advanceMs(1000);
        }
        // A download that fails with an error status is tried at every pass, with no growing
        // delay, unlike a picture that was refused. Hence 30 requests but only two errors.
        QCOMPARE(requestsTo(QStringLiteral("/camera/file/download")), 30);
        QCOMPARE(m_gatewayLog->entries(RecordingLogRepository::Level::Error).size(), 2);
        pass();
        QCOMPARE(uploads(), QStringList({"a.jpg"}));
        QCOMPARE(m_gatewayLog->entries(RecordingLogRepository::Level::Error).size(), 2);
        QStringList ends;
        for (const QString& message : m_gatewayLog->messages()) {
            // Matches the closing lines of both logs by their common ending. The sync writes its
            // line last, once the picture is fully processed.
            if (message.endsWith(QLatin1String(" after 30 failed passes"))) {
                ends.append(message);
            }
        }
        QCOMPARE(ends.size(), 2);
        QCOMPARE(ends.last(),
                 QStringLiteral("Processed /DCIM/100CAMERA/a.jpg after 30 failed passes"));
    }

    // The root view's component: a pass, a pause, again, until it is removed.
    void theManagerRunsPassesUntilRemoved()
    {
        openPatient();
        // The manager is a child widget of this host, as it would be in the root view. It takes no
        // room on screen, which the size check below pins.
        QWidget host;
        auto* manager =
            new GatewayMediaSyncManager(&host, &m_fixture->scope(), m_clock, m_heartbeats);
        QCOMPARE(manager->size(), QSize(0, 0));
        // The first pass starts without waiting for the pause. The gateway holds no picture yet,
        // so the file added next can only be found by a second pass.
        QTRY_COMPARE(manager->checksDone(), 1);
        m_gateway->addCameraPicture(QStringLiteral("a.jpg"), kMorningMs);
        // Stops one millisecond before the end of the one-second pause; the last one is added
        // further down.
        m_clock->advanceMs(999);
        // Before the pause is over, no second pass asks for the files.
        QVERIFY(!QTest::qWaitFor(
            [this]() { return requestsTo(QStringLiteral("/camera/files")) > 1; }, 200));
        m_clock->advanceMs(1);
        QTRY_VERIFY(m_gateway->cameraFiles().isEmpty());
        QCOMPARE(uploads(), QStringList({"a.jpg"}));
        QTRY_COMPARE(manager->checksDone(), 2);
        // Removing the component must end the loop, even though its pause is still pending on the
        // clock.
        delete manager;
        const int infos = requestsTo(QStringLiteral("/gateway/info"));
        // Five seconds cover several pauses, so a loop still alive would ask for the gateway's
        // information again. The wait after it is in real time, to give such a request the chance
        // to arrive.
        m_clock->advanceMs(5000);
        QVERIFY(!QTest::qWaitFor(
            [&]() { return requestsTo(QStringLiteral("/gateway/info")) > infos; }, 200));
    }
};

// Supplies main() with the Qt application that the widgets and event loops above need. The test
// class is declared in a .cpp, so its generated moc code is included right after.
QTEST_MAIN(TestGatewayMediaSync)
#include "tst_gateway_media_sync.moc"
