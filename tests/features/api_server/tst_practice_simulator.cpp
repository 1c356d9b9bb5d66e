/*
 * Drives the practice simulator through the real API client data source over loopback HTTP and
 * checks what comes back, both in the HTTP answers and in the frames pushed to WebSockets. Before
 * each test the fixture builds a new temporary folder, device id service and client; each test
 * then starts its own simulator, which must be listening before requests are sent. The first test
 * follows one patient and picture from creation to deletion, the second reopens a data folder, and
 * the third runs the separate program on its own port.
 */
#include "api_server_test_support.h"

#include "testing/logging/recording_log_repository.h"

#include "platform/storage/preference_store.h"
#include "src/core/services/device_id_service.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/data/datasources/api_server_remote_data_source_impl.h"
#include "src/features/api_server/data/models/media_model.h"
#include "src/features/api_server/data/models/patient_model.h"
#include "testing/practice_server/picture_renditions.h"
#include "testing/practice_server/practice_simulator.h"
#include "testing/test_paths.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

const QString kUser = QStringLiteral("praticien@cabinet.fr");

QUrl webSocketAddress(const QString& userId)
{
    return QUrl(QStringLiteral("ws://127.0.0.1:32768/api/ws?userId=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(userId)),
                QUrl::StrictMode);
}

// The frames one socket received, as JSON objects.
QList<QVariantMap> framesOf(const QSignalSpy& spy)
{
    QList<QVariantMap> frames;
    // Each entry holds the arguments of one signal, the frame's text being the first. Text that is
    // not JSON gives an empty map, so the list keeps one entry per frame.
    for (const QList<QVariant>& arguments : spy) {
        frames.append(
            QJsonDocument::fromJson(arguments.first().toString().toUtf8()).toVariant().toMap());
    }
    return frames;
}

// Waits in up to 50 rounds of at most 100 ms, about 5 s in all. Frames already recorded count at
// once, and more frames than asked for also give true, so a caller that needs an exact number has
// to check it itself.
bool waitForFrames(QSignalSpy& spy, qsizetype count)
{
    for (int i = 0; i < 50 && spy.size() < count; ++i) {
        spy.wait(100);
    }
    return spy.size() >= count;
}

} // namespace

class TestPracticeSimulator : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Kept beside the client that uses it, so that a test can compare the device id in pushed
    // events with the client's own.
    std::shared_ptr<DeviceIdService> m_deviceIds;
    std::shared_ptr<ApiServerRemoteDataSourceImpl> m_client;

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_deviceIds = std::make_shared<DeviceIdService>(
            PreferenceStore::open(m_dir->filePath(QStringLiteral("prefs.ini"))));
        auto config = std::make_shared<ApiServerConfig>();
        config->setServerIp(QStringLiteral("127.0.0.1"));
        m_client = std::make_shared<ApiServerRemoteDataSourceImpl>(
            makeGeneralTestClient(), config, std::make_shared<RecordingLogRepository>(),
            m_deviceIds);
    }

    void changesArePushedOverTheWebSocket()
    {
        PracticeSimulator simulator;
        QVERIFY2(simulator.start(), qPrintable(simulator.errorString()));

        QWebSocket socket;
        QWebSocket otherUser;
        QSignalSpy connected(&socket, &QWebSocket::connected);
        QSignalSpy otherConnected(&otherUser, &QWebSocket::connected);
        QSignalSpy frames(&socket, &QWebSocket::textMessageReceived);
        QSignalSpy otherFrames(&otherUser, &QWebSocket::textMessageReceived);
        socket.open(webSocketAddress(kUser));
        otherUser.open(webSocketAddress(QStringLiteral("someone@else.fr")));
        QVERIFY(connected.wait(5000));
        // The second socket may have connected during the first wait. Waiting again would then
        // look for another signal and time out, so the recorded count is checked first.
        QVERIFY(otherConnected.size() == 1 || otherConnected.wait(5000));
        QCOMPARE(simulator.server().webSocketCount(kUser), 1);

        // Ping and pong.
        socket.sendTextMessage(QStringLiteral(R"({"type":"ping"})"));
        QVERIFY(waitForFrames(frames, 1));
        QCOMPARE(framesOf(frames).first().value(QStringLiteral("type")).toString(),
                 QStringLiteral("pong"));
        QCOMPARE(simulator.server().receivedFrames().first().text,
                 QStringLiteral(R"({"type":"ping"})"));
        QCOMPARE(simulator.server().receivedFrames().first().userId, kUser);
        // The pong is dropped so that the later wait for seven frames counts pushed events alone.
        frames.clear();

        // A new user gets the sample patients.
        awaitTask(m_client->initUser(kUser));
        QCOMPARE(awaitTask(m_client->getPatients(kUser)).size(), 3);

        const PatientModel patient = awaitTask(
            m_client->createPatient(QStringLiteral("Élise"), QStringLiteral("Moreau"), kUser));
        // The 4:3 size makes the checks below exact: the preview keeps 1024 x 768, while the
        // thumbnail has a quarter of each side, 256 x 192.
        const QByteArray jpeg = makeSampleJpeg(QSize(1024, 768), QColor(0x80, 0x40, 0xC0), 7);
        const MediaModel media = awaitTask(
            m_client->uploadMedia(jpeg, QStringLiteral("IMG_2001.JPG"), patient.id, kUser));
        QCOMPARE(media.mimeType, QStringLiteral("image/jpeg"));
        QCOMPARE(media.size, qint64(jpeg.size()));
        const QList<MediaModel> listed = awaitTask(m_client->getMedias(patient.id, kUser));
        QCOMPARE(listed, QList<MediaModel>{media});
        QCOMPARE(awaitTask(m_client->getRaw(media.id, patient.id, kUser)), jpeg);
        const QImage preview =
            QImage::fromData(awaitTask(m_client->getPreview(media.id, patient.id, kUser)));
        QCOMPARE(preview.size(), QSize(1024, 768));
        const QImage thumbnail =
            QImage::fromData(simulator.server().media(kUser, patient.id, media.id)->thumbnail);
        QCOMPARE(thumbnail.size(), QSize(256, 192));

        const MediaModel edited = awaitTask(m_client->uploadEditedMedia(
            makeSampleJpeg(QSize(300, 300), Qt::gray, 1), media.id, patient.id, kUser));
        awaitTask(m_client->notifyPatientOpened(patient.id, kUser));
        awaitTask(m_client->deleteMedia(media.id, patient.id, kUser));
        awaitTask(m_client->notifyPatientClosed(kUser));
        awaitTask(m_client->deletePatient(patient.id, kUser));

        // Pushes travel on another connection than the HTTP answers, so the last ones may still be
        // under way when deletePatient returns.
        QVERIFY(waitForFrames(frames, 7));
        const QList<QVariantMap> events = framesOf(frames);
        QStringList types;
        QSet<QString> eventIds;
        for (const QVariantMap& event : events) {
            types.append(event.value(QStringLiteral("type")).toString());
            QCOMPARE(event.value(QStringLiteral("userId")).toString(), kUser);
            QCOMPARE(event.value(QStringLiteral("deviceId")).toString(),
                     m_deviceIds->getDeviceId());
            eventIds.insert(event.value(QStringLiteral("eventId")).toString());
        }
        QCOMPARE(types, (QStringList{"patient_created", "media_uploaded", "media_updated",
                                     "patient_opened", "media_deleted", "patient_closed",
                                     "patient_deleted"}));
        // Seven entries in the set mean seven different ids. One missing id would still count as
        // an entry, the empty text, hence the second check.
        QCOMPARE(eventIds.size(), 7);
        QVERIFY(!eventIds.contains(QString()));

        auto patientOf = [](const QVariantMap& event) {
            return PatientModel::fromJson(event.value(QStringLiteral("patient")).toMap());
        };
        auto mediaOf = [](const QVariantMap& event) {
            return MediaModel::fromJson(event.value(QStringLiteral("media")).toMap());
        };
        QCOMPARE(patientOf(events.at(0)), patient);
        QCOMPARE(patientOf(events.at(1)).id, patient.id);
        QCOMPARE(mediaOf(events.at(1)), media);
        QCOMPARE(mediaOf(events.at(2)), edited);
        QCOMPARE(patientOf(events.at(3)).id, patient.id);
        QCOMPARE(events.at(4).value(QStringLiteral("mediaId")).toString(), media.id);
        QCOMPARE(patientOf(events.at(4)).id, patient.id);
        QVERIFY(!events.at(5).contains(QStringLiteral("patient")));
        QCOMPARE(patientOf(events.at(6)).id, patient.id);

        // The other user's socket heard nothing of it.
        QTest::qWait(50);
        QVERIFY(otherFrames.isEmpty());

        socket.close();
        // The count falls once the server has noticed the closed connection, so its signal is
        // awaited before the count is read.
        QSignalSpy gone(&simulator.server(), &FakePracticeServer::webSocketDisconnected);
        QVERIFY(gone.wait(5000));
        QCOMPARE(simulator.server().webSocketCount(kUser), 0);
    }

    void stateSurvivesARestartWithADataFolder()
    {
        const QString dataDir = m_dir->filePath(QStringLiteral("practice"));
        const QByteArray jpeg = makeSampleJpeg(QSize(200, 100), Qt::darkGreen, 3);
        QString patientId;
        QString storedId;
        {
            // This simulator ends with the block, so the second one below can take over the port
            // and knows the data just from the folder.
            PracticeSimulatorOptions options;
            options.dataDirectory = dataDir;
            PracticeSimulator simulator(options);
            QVERIFY(simulator.start());
            patientId = awaitTask(m_client->createPatient(QStringLiteral("Paul"),
                                                          QStringLiteral("Girard"), kUser))
                            .id;
            // Stored under the server's name for it, "a/b_1.jpg".
            storedId =
                awaitTask(m_client->uploadMedia(jpeg, QStringLiteral("a/b.jpg"), patientId, kUser))
                    .id;
        }
        PracticeSimulatorOptions options;
        options.dataDirectory = dataDir;
        PracticeSimulator simulator(options);
        QVERIFY(simulator.start());
        const QList<PatientModel> patients = awaitTask(m_client->getPatients(kUser));
        // Three sample patients, which this user got without initUser, plus Paul Girard. Seeding
        // again after the restart would give seven.
        QCOMPARE(patients.size(), 4);
        QCOMPARE(storedId, QStringLiteral("a/b_1.jpg"));
        // The id contains a slash, so this also shows that such an id reaches the server whole in
        // the request.
        QCOMPARE(awaitTask(m_client->getRaw(storedId, patientId, kUser)), jpeg);
        // Stored pictures are named after their content, never after an id.
        const QStringList stored = QDir(dataDir + QStringLiteral("/blobs")).entryList(QDir::Files);
        // Without this check an empty folder would pass, since the loop would compare nothing.
        QVERIFY(!stored.isEmpty());
        for (const QString& name : stored) {
            QVERIFY(name.endsWith(QLatin1String(".bin")));
            QCOMPARE(name.size(), 64 + 4);
        }
    }

    void simulatorProgramServes()
    {
        const QString program = binDir() + QStringLiteral("/orvanta-sim");
        if (!QFileInfo::exists(program)) {
            QSKIP("orvanta-sim is not built");
        }
        QProcess simulator;
        // Port 32770 keeps the program apart from the in-process simulators, which serve on 32768.
        simulator.start(program,
                        {QStringLiteral("--port"), QStringLiteral("32770"),
                         QStringLiteral("--data"), m_dir->filePath(QStringLiteral("sim"))});
        QVERIFY(simulator.waitForStarted(5000));
        QByteArray banner;
        // The banner goes to standard error and may arrive in pieces, so what has come is
        // collected for up to 50 rounds of 100 ms. The HTTP request waits for it because a started
        // process need not be listening yet.
        for (int i = 0; i < 50 && !banner.contains("practice server on"); ++i) {
            simulator.waitForReadyRead(100);
            banner += simulator.readAllStandardError();
        }
        QVERIFY2(banner.contains("http://127.0.0.1:32770"), banner.constData());
        auto client = makeGeneralTestClient();
        const HttpResponse response =
            awaitTask(client->get(QStringLiteral("http://127.0.0.1:32770/api/status")));
        QCOMPARE(response.statusCode, 200);
        QCOMPARE(response.data.toMap().value(QStringLiteral("status")).toString(),
                 QStringLiteral("ok"));
        simulator.terminate();
        // A process still running when QProcess is destroyed is killed, so this wait is what shows
        // that the program ends on request.
        QVERIFY(simulator.waitForFinished(5000));
    }
};

QTEST_GUILESS_MAIN(TestPracticeSimulator)
#include "tst_practice_simulator.moc"
