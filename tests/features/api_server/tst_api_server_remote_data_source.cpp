/*
 * Tests the practice server's REST client over real connections to a fake server on 127.0.0.1.
 * init() builds both afresh for a test, with a temporary preference store for the device id and a
 * log that records. A test lets the server answer from the records it holds, or scripts a route
 * with a fixed status, body, delay or dropped connection. It then compares what the client returns
 * or throws, the requests as the server received them, and the log lines. callOperation() picks an
 * operation by name so that tables can cover many; failureOf() and as() turn its failure into a
 * typed value.
 */
#include "api_server_test_support.h"

#include "testing/logging/recording_log_repository.h"

#include "platform/http/http_client.h"
#include "platform/storage/preference_store.h"
#include "src/core/services/device_id_service.h"
#include "src/core/utils/require_json_map.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/data/datasources/api_server_remote_data_source_impl.h"
#include "src/features/api_server/data/models/model_type_exception.h"
#include "src/features/api_server/data/repositories/api_server_repository_impl.h"
#include "src/features/api_server/domain/exceptions/api_server_exception.h"
#include "src/features/api_server/domain/exceptions/invalid_path_segment_exception.h"
#include "src/features/api_server/domain/exceptions/server_configuration_exception.h"
#include "src/features/api_server/domain/usecases/init_user_use_case.h"
#include "testing/practice_server/fake_practice_server.h"
#include "testing/practice_server/picture_renditions.h"

#include <QCoroTask>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// The id holds an @ so that its two forms differ: paths carry %40, while log lines and the
// parameters the server decodes carry the plain sign.
const QString kUser = QStringLiteral("dr.house@clinic.fr");
const QString kEncodedUser = QStringLiteral("dr.house%40clinic.fr");

// An id as it travels in a path: letters, digits and - _ . ! ~ * ' ( ) as they are, every other
// UTF-8 byte percent-encoded.
QByteArray encodedId(const QString& id)
{
    // The expected path is worked out here, apart from the client's own encoder. A blank is byte
    // 0x20 and gives %20; an é is the two bytes C3 A9 and gives %C3%A9.
    QByteArray encoded;
    for (const char byte : id.toUtf8()) {
        // Where char is signed, the byte C3 would reach number() as a negative value and come out
        // as more than two hex digits. The unsigned type keeps it at 195.
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            QByteArray("-_.!~*'()").contains(static_cast<char>(c))) {
            encoded += static_cast<char>(c);
        } else {
            // Padding to two digits matters for bytes below 16: 0x0A must give %0A, not %A.
            encoded += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        }
    }
    return encoded;
}

// Throws the stored exception again to let the catch clauses test its type, since an exception_ptr
// cannot be inspected directly. A match, which includes types derived from E, is copied into the
// caller's holder, and the pointer returned points there, so it is valid as long as the holder is.
// Another type gives null and leaves the holder as it was.
template <typename E> const E* as(const std::exception_ptr& failure, std::optional<E>& holder)
{
    try {
        std::rethrow_exception(failure);
    } catch (const E& error) {
        holder = error;
        return &*holder;
    } catch (...) {
    }
    return nullptr;
}

// Runs one operation by name with fixed ids, for the tables below.
QCoro::Task<> callOperation(std::shared_ptr<IApiServerRemoteDataSource> client, QString name,
                            QString userId, QString patientId, QString mediaId)
{
    // The parameters of this coroutine are taken by value: its frame then owns them, and a call
    // may stay suspended after the caller's temporaries are gone. The results of the operations
    // are dropped, because the tables look at failure, requests and log.
    const QByteArray bytes("jpeg");
    if (name == QLatin1String("getStatus")) {
        co_await client->getStatus();
    } else if (name == QLatin1String("initUser")) {
        co_await client->initUser(userId);
    } else if (name == QLatin1String("getUserStats")) {
        co_await client->getUserStats(userId);
    } else if (name == QLatin1String("getPatients")) {
        co_await client->getPatients(userId);
    } else if (name == QLatin1String("createPatient")) {
        co_await client->createPatient(QStringLiteral("Jean"), QStringLiteral("Dupont"), userId);
    } else if (name == QLatin1String("updatePatient")) {
        co_await client->updatePatient(QStringLiteral("Jean"), QStringLiteral("Dupont"), patientId,
                                       userId);
    } else if (name == QLatin1String("deletePatient")) {
        co_await client->deletePatient(patientId, userId);
    } else if (name == QLatin1String("notifyPatientOpened")) {
        co_await client->notifyPatientOpened(patientId, userId);
    } else if (name == QLatin1String("notifyPatientClosed")) {
        co_await client->notifyPatientClosed(userId);
    } else if (name == QLatin1String("getMedias")) {
        co_await client->getMedias(patientId, userId);
    } else if (name == QLatin1String("uploadMedia")) {
        co_await client->uploadMedia(bytes, QStringLiteral("photo.jpg"), patientId, userId);
    } else if (name == QLatin1String("uploadEditedMedia")) {
        co_await client->uploadEditedMedia(bytes, mediaId, patientId, userId);
    } else if (name == QLatin1String("deleteMedia")) {
        co_await client->deleteMedia(mediaId, patientId, userId);
    } else if (name == QLatin1String("getPreview")) {
        co_await client->getPreview(mediaId, patientId, userId);
    } else if (name == QLatin1String("getRaw")) {
        co_await client->getRaw(mediaId, patientId, userId);
    } else {
        // A mistyped name in a table ends as a logic_error in the task, so the row fails its check
        // instead of passing without having called anything.
        throw std::logic_error("unknown operation");
    }
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each row of its table, so a row
// starts with an empty server, an empty log and a client of its own. Functions ending in _data
// fill the table for the function of the same name.
class TestApiServerRemoteDataSource : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakePracticeServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<PreferenceStore> m_preferences;
    std::shared_ptr<DeviceIdService> m_deviceIds;
    std::shared_ptr<ApiServerConfig> m_config;
    std::shared_ptr<RecordingLogRepository> m_log;
    std::shared_ptr<ApiServerRemoteDataSourceImpl> m_client;
    QString m_deviceId;

    // The same object as m_client, seen through the interface that callOperation() takes.
    std::shared_ptr<IApiServerRemoteDataSource> client() const { return m_client; }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<FakePracticeServer>();
        // The port must be 32768, since ApiServerConfig puts that number into each address it
        // builds. It has to be free on this machine; if listening fails, init() ends here with the
        // server's error text.
        QVERIFY2(m_server->listen(QHostAddress::LocalHost, 32768),
                 qPrintable(m_server->errorString()));
        m_dir = std::make_unique<QTemporaryDir>();
        m_preferences = PreferenceStore::open(m_dir->filePath(QStringLiteral("prefs.ini")));
        m_deviceIds = std::make_shared<DeviceIdService>(m_preferences);
        // Read once up front, so the tests can compare it with the deviceId in the requests. That
        // needs the service to give the client the same id later.
        m_deviceId = m_deviceIds->getDeviceId();
        m_config = std::make_shared<ApiServerConfig>();
        m_config->setServerIp(QStringLiteral("127.0.0.1"));
        m_log = std::make_shared<RecordingLogRepository>();
        m_client = std::make_shared<ApiServerRemoteDataSourceImpl>(makeGeneralTestClient(),
                                                                   m_config, m_log, m_deviceIds);
    }

    void cleanup()
    {
        // The client goes before the server it talks to. Dropping the server also gives up port
        // 32768, which the next init() listens on again.
        m_client.reset();
        m_server.reset();
    }

    void configBuildsTheBaseAddress()
    {
        // Without an address there are two ways to ask: baseUrl() answers an empty text, while
        // getBaseUrl() throws. Code that builds a request needs the second, or it would make an
        // address without a host.
        ApiServerConfig config;
        QVERIFY(!config.serverIp());
        QCOMPARE(config.baseUrl(), QString());
        QVERIFY_THROWS_EXCEPTION(ServerConfigurationException, config.getBaseUrl());
        config.setServerIp(QStringLiteral("192.168.1.20"));
        QCOMPARE(config.getBaseUrl(), QStringLiteral("http://192.168.1.20:32768"));
        // Setting a second address must show at once, so the base address has to follow the
        // present IP and not the one first used.
        config.setServerIp(QStringLiteral("10.0.0.7"));
        QCOMPARE(config.baseUrl(), QStringLiteral("http://10.0.0.7:32768"));
    }

    void exceptionTexts()
    {
        // what() must give the full text with code, message and status, as this is the form in
        // which the error shows when a handler knows nothing but std::exception.
        const ApiServerException error(QStringLiteral("PATIENT_NOT_FOUND"), QStringLiteral("gone"),
                                       404);
        QCOMPARE(
            QString::fromUtf8(error.what()),
            QStringLiteral(
                "ApiServerException(code: PATIENT_NOT_FOUND, message: gone, statusCode: 404)"));
        const ServerConfigurationException missing;
        QCOMPARE(QString::fromUtf8(missing.what()),
                 QStringLiteral("Server IP not set. Call setServerIp() first."));
        // For this type the message is the whole text. ApiServerException differs: its toString()
        // wraps the message in the type's name, code and status.
        QCOMPARE(missing.message(), missing.toString());
    }

    void noAddressFailsEveryOperation_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("logLine");
        const QString u = QStringLiteral(" for userId=") + kUser;
        const QString p = u + QStringLiteral(", patientId=p/1");
        const QString m = p + QStringLiteral(", mediaId=m 1.jpg");
        // An empty line stands for "nothing is logged", which holds for the status check alone.
        // The names may be plain literals, because Qt Test stores a const char* cell as a QString,
        // the type of the column.
        QTest::newRow("getStatus") << "getStatus" << QString();
        for (const char* name :
             {"initUser", "getUserStats", "getPatients", "createPatient", "notifyPatientClosed"}) {
            QTest::newRow(name) << name << QStringLiteral("Error in ") + name + u;
        }
        // uploadMedia belongs to this group although it concerns a picture: the picture has no id
        // before the server has stored it, so the line ends with the patient.
        for (const char* name : {"updatePatient", "deletePatient", "notifyPatientOpened",
                                 "getMedias", "uploadMedia"}) {
            QTest::newRow(name) << name << QStringLiteral("Error in ") + name + p;
        }
        for (const char* name : {"uploadEditedMedia", "deleteMedia", "getPreview", "getRaw"}) {
            QTest::newRow(name) << name << QStringLiteral("Error in ") + name + m;
        }
    }

    void noAddressFailsEveryOperation()
    {
        QFETCH(QString, operation);
        QFETCH(QString, logLine);
        // The new client reads an ApiServerConfig without an IP but writes to the same m_log. The
        // practice server keeps running, so the last check can show that no request reached it.
        m_client = std::make_shared<ApiServerRemoteDataSourceImpl>(
            makeGeneralTestClient(), std::make_shared<ApiServerConfig>(), m_log, m_deviceIds);
        const std::exception_ptr failure = failureOf(callOperation(
            client(), operation, kUser, QStringLiteral("p/1"), QStringLiteral("m 1.jpg")));
        std::optional<ServerConfigurationException> error;
        QVERIFY(as(failure, error));
        if (logLine.isEmpty()) {
            QVERIFY(m_log->entries().isEmpty());
        } else {
            // Comparing the whole list also proves that the failure was logged once and not again
            // further up.
            QCOMPARE(m_log->messages(), QStringList{logLine});
            QCOMPARE(m_log->entries().first().level, RecordingLogRepository::Level::Error);
            // The log entry must hold the exception itself, not just its text, so that its type
            // can be recovered.
            std::optional<ServerConfigurationException> logged;
            QVERIFY(as(m_log->entries().first().error, logged));
        }
        QVERIFY(m_server->requests().isEmpty());
    }

    void noAddressFailsTheAddressBuilders()
    {
        // The builders of addresses return plain values instead of tasks, so their exception comes
        // straight out of the call. Unlike the operations, they leave no log line.
        ApiServerRemoteDataSourceImpl unconfigured(
            makeGeneralTestClient(), std::make_shared<ApiServerConfig>(), m_log, m_deviceIds);
        const QString m = QStringLiteral("m.jpg");
        const QString p = QStringLiteral("p");
        QVERIFY_THROWS_EXCEPTION(ServerConfigurationException,
                                 unconfigured.getThumbnailUrl(m, p, kUser));
        QVERIFY_THROWS_EXCEPTION(ServerConfigurationException,
                                 unconfigured.getPreviewUrl(m, p, kUser));
        QVERIFY_THROWS_EXCEPTION(ServerConfigurationException, unconfigured.getRawUrl(m, p, kUser));
        QVERIFY(m_log->entries().isEmpty());
    }

    void emailUserIdIsEncodedInPathsAndPlainInLogs()
    {
        // The order of these four calls fixes the indexes used below: 0 is initUser, 1
        // createPatient, 2 getPatients and 3 getMedias. A call added between them shifts the rest.
        awaitTask(client()->initUser(kUser));
        const PatientModel patient = awaitTask(
            client()->createPatient(QStringLiteral("Jean"), QStringLiteral("Dupont"), kUser));
        // Compares whole models, so the list must return the patient exactly as createPatient()
        // answered it.
        QCOMPARE(awaitTask(client()->getPatients(kUser)), QList<PatientModel>{patient});
        QVERIFY(awaitTask(client()->getMedias(patient.id, kUser)).isEmpty());

        const QList<PracticeReceivedRequest> requests = m_server->requests();
        QCOMPARE(requests.size(), 4);
        const QByteArray prefix = "/api/users/" + kEncodedUser.toLatin1();
        const QByteArray query = "?deviceId=" + QUrl::toPercentEncoding(m_deviceId);
        QCOMPARE(requests.at(0).target, prefix + query);
        // Creating and listing share one target and differ in the method, so requests 1 and 2 have
        // the same expected text.
        QCOMPARE(requests.at(1).target, prefix + "/patients" + query);
        QCOMPARE(requests.at(2).target, prefix + "/patients" + query);
        QCOMPARE(requests.at(3).target,
                 prefix + "/patients/" + encodedId(patient.id) + "/medias" + query);
        for (const PracticeReceivedRequest& request : requests) {
            // The check from the other side: the server, having decoded the path, must arrive at
            // the plain id again. An id encoded twice would arrive here as dr.house%40clinic.fr.
            QCOMPARE(request.parameters.value(QStringLiteral("userId")).toString(), kUser);
            QCOMPARE(request.queryValue(QStringLiteral("deviceId")), m_deviceId);
        }
        QCOMPARE(requests.at(1).header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(QJsonDocument::fromJson(requests.at(1).body).object(),
                 QJsonObject({{"firstName", "Jean"}, {"lastName", "Dupont"}}));
        QVERIFY(m_client->getThumbnailUrl(QStringLiteral("a.jpg"), patient.id, kUser)
                    .startsWith(QStringLiteral("http://127.0.0.1:32768/api/users/") + kEncodedUser +
                                QStringLiteral("/patients/")));
        // Must come before the dropped connection below, whose test expects its own line to be the
        // sole one in the log.
        QVERIFY(m_log->entries().isEmpty());

        // A transport failure is logged with the ids as they are, and passed on unchanged.
        PracticeRouteScript drop;
        drop.dropConnection = true;
        m_server->scriptRoute(FakePracticeServer::routeGetMedias(), drop);
        const std::exception_ptr failure = failureOf(client()->getMedias(patient.id, kUser));
        std::optional<HttpException> http;
        QVERIFY(as(failure, http));
        QCOMPARE(m_log->messages(),
                 QStringList{QStringLiteral("Error in getMedias for userId=") + kUser +
                             QStringLiteral(", patientId=") + patient.id});
        std::optional<HttpException> logged;
        QVERIFY(as(m_log->entries().first().error, logged));
    }

    void userIdKeepsTheUnreservedMarks()
    {
        // The id holds each of the nine marks that stay as they are, so the @ is the one character
        // that changes. QUrl::toPercentEncoding() with its defaults would also escape ! * ' ( and
        // ), and so would not give this path.
        const QString user = QStringLiteral("o'brien(1)!*~_-.x@clinic.fr");
        awaitTask(client()->initUser(user));
        QCOMPARE(m_server->requests().size(), 1);
        const PracticeReceivedRequest request = m_server->requests().first();
        QCOMPARE(request.rawPath, QByteArray("/api/users/o'brien(1)!*~_-.x%40clinic.fr"));
        QCOMPARE(request.parameters.value(QStringLiteral("userId")).toString(), user);
    }

    void everyOperationOutwaitsTheConnectTimeout()
    {
        // The server answers every request 3 s after it arrived, past the general client's 2 s
        // connect time-out: the connection was made at once, so each call succeeds and its work
        // is done, with or without a body.
        const PracticePatient patient =
            m_server->addPatient(kUser, QStringLiteral("Jean"), QStringLiteral("Dupont"));
        // The calls below overlap, and their order at the server is open. The two deletions
        // therefore get a patient and a picture of their own; taking away the shared ones could
        // make another call fail with a missing record.
        const PracticePatient doomed =
            m_server->addPatient(kUser, QStringLiteral("Paul"), QStringLiteral("Durand"));
        const QByteArray jpeg = makeSampleJpeg(QSize(40, 30), Qt::red);
        m_server->addMedia(kUser, patient.id, QStringLiteral("kept.jpg"), jpeg);
        m_server->addMedia(kUser, patient.id, QStringLiteral("gone.jpg"), jpeg);
        PracticeRouteScript late;
        // 3,000 ms lie between the client's 2,000 ms for connecting and its 6,000 ms for
        // receiving. A client that let the connect limit run on while it waits for the answer
        // would fail here.
        late.delayMs = 3000;
        for (const QString& route :
             {FakePracticeServer::routeInitUser(), FakePracticeServer::routeStats(),
              FakePracticeServer::routeGetPatients(), FakePracticeServer::routeCreatePatient(),
              FakePracticeServer::routeUpdatePatient(), FakePracticeServer::routeDeletePatient(),
              FakePracticeServer::routePatientOpened(), FakePracticeServer::routePatientClosed(),
              FakePracticeServer::routeGetMedias(), FakePracticeServer::routeUploadMedia(),
              FakePracticeServer::routeUploadEditedMedia(), FakePracticeServer::routeDeleteMedia(),
              FakePracticeServer::routePreview(), FakePracticeServer::routeRaw(),
              FakePracticeServer::routeStatus()}) {
            m_server->scriptRoute(route, late);
        }
        struct Call {
            QString operation;
            QString patientId;
            QString mediaId;
        };
        // Ids are left empty where callOperation() does not pass them on. initUser, for example,
        // uses nothing but the user id.
        const QList<Call> calls = {
            {QStringLiteral("initUser"), {}, {}},
            {QStringLiteral("getStatus"), {}, {}},
            {QStringLiteral("getUserStats"), {}, {}},
            {QStringLiteral("getPatients"), {}, {}},
            {QStringLiteral("createPatient"), {}, {}},
            {QStringLiteral("updatePatient"), patient.id, {}},
            {QStringLiteral("deletePatient"), doomed.id, {}},
            {QStringLiteral("notifyPatientOpened"), patient.id, {}},
            {QStringLiteral("notifyPatientClosed"), {}, {}},
            {QStringLiteral("getMedias"), patient.id, {}},
            {QStringLiteral("uploadMedia"), patient.id, {}},
            {QStringLiteral("uploadEditedMedia"), patient.id, QStringLiteral("kept.jpg")},
            {QStringLiteral("deleteMedia"), patient.id, QStringLiteral("gone.jpg")},
            {QStringLiteral("getPreview"), patient.id, QStringLiteral("kept.jpg")},
            {QStringLiteral("getRaw"), patient.id, QStringLiteral("kept.jpg")},
        };
        // One client each, so that no call waits for a free connection.
        std::vector<std::shared_ptr<ApiServerRemoteDataSourceImpl>> clients;
        // A QCoro::Task starts when its coroutine is called, so the loop below puts all 15
        // requests under way before the first is awaited. The test then takes little more than one
        // delay of 3 s instead of 15 of them, 45 s.
        std::vector<QCoro::Task<>> running;
        for (const Call& call : calls) {
            clients.push_back(std::make_shared<ApiServerRemoteDataSourceImpl>(
                makeGeneralTestClient(), m_config, m_log, m_deviceIds));
            running.push_back(
                callOperation(clients.back(), call.operation, kUser, call.patientId, call.mediaId));
        }
        // Waiting for one task turns the event loop, on which the others make progress too, so
        // waiting in list order costs no extra time. Each task is moved out, since failureOf()
        // takes it over.
        for (qsizetype i = 0; i < calls.size(); ++i) {
            const std::exception_ptr failure = failureOf(std::move(running[size_t(i)]));
            QVERIFY2(!failure, qPrintable(calls.at(i).operation + QStringLiteral(": ") +
                                          describeException(failure)));
        }
        // A call that ends without an exception might still have done nothing, so the deletions
        // are checked in the server's own records.
        QVERIFY(!m_server->patient(kUser, doomed.id));
        QVERIFY(!m_server->media(kUser, patient.id, QStringLiteral("gone.jpg")));
        QVERIFY(m_log->entries().isEmpty());
    }

    void anyStatusFrom200To299Succeeds_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // createPatient needs a full patient, because the client reads its answer. The rows for
        // deletePatient and notifyPatientClosed have an empty body, which must not turn a success
        // into a failure to parse.
        const QByteArray patient =
            R"({"id":"p1","firstName":"Jean","lastName":"Dupont","lastModifiedDate":"2024-05-01T10:00:00.000Z"})";
        QTest::newRow("createPatient 201")
            << "createPatient" << FakePracticeServer::routeCreatePatient() << 201 << patient;
        QTest::newRow("deletePatient 200")
            << "deletePatient" << FakePracticeServer::routeDeletePatient() << 200 << QByteArray();
        QTest::newRow("deletePatient 204")
            << "deletePatient" << FakePracticeServer::routeDeletePatient() << 204 << QByteArray();
        QTest::newRow("initUser 200")
            << "initUser" << FakePracticeServer::routeInitUser() << 200 << QByteArray("{}");
        QTest::newRow("initUser 201")
            << "initUser" << FakePracticeServer::routeInitUser() << 201 << QByteArray("{}");
        QTest::newRow("notifyPatientClosed 202")
            << "notifyPatientClosed" << FakePracticeServer::routePatientClosed() << 202
            << QByteArray();
    }

    void anyStatusFrom200To299Succeeds()
    {
        QFETCH(QString, operation);
        QFETCH(QString, route);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        PracticeRouteScript script;
        script.statusCode = status;
        script.body = body;
        m_server->scriptRoute(route, script);
        // The server holds no patient p1 here. That does not matter, as the scripted answer takes
        // the place of the one its records would give.
        const std::exception_ptr failure = failureOf(
            callOperation(client(), operation, kUser, QStringLiteral("p1"), QStringLiteral("m")));
        QVERIFY2(!failure, qPrintable(describeException(failure)));
        QVERIFY(m_log->entries().isEmpty());
        // Exactly one request: a status such as 202 or 204 must not lead to a second attempt.
        QCOMPARE(m_server->requestsFor(route).size(), 1);
    }

    void createPatientAnswered201ReadsThePatient()
    {
        PracticeRouteScript script;
        script.statusCode = 201;
        script.body =
            R"({"id":"p1","firstName":"Jean","lastName":"Dupont","lastModifiedDate":"2024-05-01T10:00:00.000Z"})";
        m_server->scriptRoute(FakePracticeServer::routeCreatePatient(), script);
        const PatientModel patient = awaitTask(
            client()->createPatient(QStringLiteral("Jean"), QStringLiteral("Dupont"), kUser));
        // The date is compared as text, down to the .000Z, so the model must keep what the server
        // wrote rather than parse and format it again.
        QCOMPARE(patient, (PatientModel{QStringLiteral("p1"), QStringLiteral("Jean"),
                                        QStringLiteral("Dupont"),
                                        QStringLiteral("2024-05-01T10:00:00.000Z")}));
    }

    void errorAnswersBecomeApiServerException_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        const QByteArray json = "application/json";
        // The full form: with a JSON content type and an error object that has both code and
        // message, the two are taken over as they are.
        QTest::newRow("404 server error object")
            << "getMedias" << FakePracticeServer::routeGetMedias() << 404 << json
            << QByteArray(
                   R"({"error":{"code":"PATIENT_NOT_FOUND","message":"Patient p1 not found"}})")
            << "PATIENT_NOT_FOUND"
            << "Patient p1 not found";
        // Without a JSON content type the body is not used. The code becomes HTTP_ERROR and the
        // message is made from the status, here "HTTP 500".
        QTest::newRow("500 html") << "getMedias" << FakePracticeServer::routeGetMedias() << 500
                                  << QByteArray("text/html")
                                  << QByteArray("<html><body>Internal error</body></html>")
                                  << "HTTP_ERROR"
                                  << "HTTP 500";
        // The answer is JSON, but its error is a text and not an object. This has a code of its
        // own, UNKNOWN_ERROR, and the message names the status in brackets.
        QTest::newRow("400 error is a text")
            << "getMedias" << FakePracticeServer::routeGetMedias() << 400 << json
            << QByteArray(R"({"error":"bad request"})") << "UNKNOWN_ERROR"
            << "Unknown error occurred (400)";
        // Half an error object is not used in part: the code MEDIA_ALREADY_EXISTS is given up
        // because the message is missing.
        QTest::newRow("409 error without message")
            << "uploadMedia" << FakePracticeServer::routeUploadMedia() << 409 << json
            << QByteArray(R"({"error":{"code":"MEDIA_ALREADY_EXISTS"}})") << "UNKNOWN_ERROR"
            << "Unknown error occurred (409)";
        QTest::newRow("502 empty body")
            << "deletePatient" << FakePracticeServer::routeDeletePatient() << 502 << QByteArray()
            << QByteArray() << "HTTP_ERROR"
            << "HTTP 502";
        // The body is a complete error object and still does not count, because the content type
        // decides and not the look of the text.
        QTest::newRow("503 JSON text without JSON type")
            << "getPatients" << FakePracticeServer::routeGetPatients() << 503
            << QByteArray("text/plain")
            << QByteArray(R"({"error":{"code":"INTERNAL_ERROR","message":"m"}})") << "HTTP_ERROR"
            << "HTTP 503";
        QTest::newRow("status check 500")
            << "getStatus" << FakePracticeServer::routeStatus() << 500 << json
            << QByteArray(R"({"error":{"code":"INTERNAL_ERROR","message":"down"}})")
            << "INTERNAL_ERROR"
            << "down";
    }

    void errorAnswersBecomeApiServerException()
    {
        QFETCH(QString, operation);
        QFETCH(QString, route);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(QString, message);
        PracticeRouteScript script;
        script.statusCode = status;
        script.contentType = contentType;
        script.body = body;
        m_server->scriptRoute(route, script);
        const std::exception_ptr failure = failureOf(
            callOperation(client(), operation, kUser, QStringLiteral("p1"), QStringLiteral("m")));
        // The test names ApiServerException, so a parse error raised while reading a broken error
        // body would fail it. What came instead is then printed.
        std::optional<ApiServerException> error;
        QVERIFY2(as(failure, error), qPrintable(describeException(failure)));
        QCOMPARE(error->code(), code);
        QCOMPARE(error->message(), message);
        QCOMPARE(error->statusCode(), status);
        QCOMPARE(error->toString(), QStringLiteral("ApiServerException(code: ") + code +
                                        QStringLiteral(", message: ") + message +
                                        QStringLiteral(", statusCode: ") + QString::number(status) +
                                        QStringLiteral(")"));
        // No "Error in" line for answers of 400 or more.
        QVERIFY(m_log->entries().isEmpty());
    }

    void mediaListShapes()
    {
        const PracticePatient patient =
            m_server->addPatient(kUser, QStringLiteral("Jean"), QStringLiteral("Dupont"));
        // A patient without pictures gives an empty list, not an error. This is the server's own
        // answer, before any script is set.
        QVERIFY(awaitTask(client()->getMedias(patient.id, kUser)).isEmpty());

        PracticeRouteScript array;
        array.statusCode = 200;
        array.body = R"([{"id":"a.jpg","mimeType":"image/jpeg","size":1,"mediaDate":"2024"}])";
        // The script serves one answer and is then spent. This way the next script, and at the end
        // the server's real answer, can follow on the same route.
        array.times = 1;
        m_server->scriptRoute(FakePracticeServer::routeGetMedias(), array);
        const std::exception_ptr failure = failureOf(client()->getMedias(patient.id, kUser));
        std::optional<FormatException> format;
        QVERIFY(as(failure, format));
        // The list must be wrapped in an object with a media key. A bare array is refused even
        // though its element is valid.
        QCOMPARE(QString::fromUtf8(format->what()),
                 QStringLiteral("Expected JSON object but got List"));
        QCOMPARE(m_log->messages(),
                 QStringList{QStringLiteral("Error in getMedias for userId=") + kUser +
                             QStringLiteral(", patientId=") + patient.id});

        PracticeRouteScript badElement;
        badElement.statusCode = 200;
        // The second element has no mediaDate. One bad element fails the whole call; the client
        // does not return the good one alone, which would hide that a picture is missing.
        badElement.body =
            R"({"media":[{"id":"a.jpg","mimeType":"image/jpeg","size":1,"mediaDate":"2024"},{"id":"b.jpg","mimeType":"image/jpeg","size":1}]})";
        badElement.times = 1;
        m_server->scriptRoute(FakePracticeServer::routeGetMedias(), badElement);
        std::optional<ModelTypeException> typeError;
        QVERIFY(as(failureOf(client()->getMedias(patient.id, kUser)), typeError));
        // The log has not been cleared since the first failure, so 2 means that this one added a
        // line as well.
        QCOMPARE(m_log->entries().size(), 2);

        m_server->addMedia(kUser, patient.id, QStringLiteral("IMG_1.jpg"),
                           makeSampleJpeg(QSize(64, 48), Qt::red));
        // Both scripts are spent, so this call reads the picture added just before and shows that
        // the failures left the client usable.
        const QList<MediaModel> medias = awaitTask(client()->getMedias(patient.id, kUser));
        QCOMPARE(medias.size(), 1);
        QCOMPARE(medias.first().id, QStringLiteral("IMG_1.jpg"));
        QCOMPARE(medias.first().mimeType, QStringLiteral("image/jpeg"));
    }

    void uploadContentTypeFollowsTheExtension_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("contentType");
        // The rows mix upper and lower case, because the extension must be matched without regard
        // to it: IMG_0002.JPG gives image/jpeg just like IMG_0001.jpg.
        QTest::newRow("jpg") << "IMG_0001.jpg" << QByteArray("image/jpeg");
        QTest::newRow("JPG upper case") << "IMG_0002.JPG" << QByteArray("image/jpeg");
        QTest::newRow("jpeg") << "scan.Jpeg" << QByteArray("image/jpeg");
        QTest::newRow("PNG") << "capture.PNG" << QByteArray("image/png");
        QTest::newRow("heic") << "iphone.HEIC" << QByteArray("image/heic");
        QTest::newRow("tif") << "radio.tif" << QByteArray("image/tiff");
        QTest::newRow("TIFF") << "radio.TIFF" << QByteArray("image/tiff");
        QTest::newRow("gif") << "anim.gif" << QByteArray("image/gif");
        QTest::newRow("webp") << "web.WEBP" << QByteArray("image/webp");
        // A name that tells nothing about its type is still uploaded, with the general type for
        // bytes.
        QTest::newRow("unknown extension") << "notes.xyz" << QByteArray("application/octet-stream");
        QTest::newRow("no extension") << "README" << QByteArray("application/octet-stream");
        // The sole dot stands before the slash. What follows it, "2/archive", must not be taken
        // for a known extension.
        QTest::newRow("dot in folder-like name")
            << "v1.2/archive" << QByteArray("application/octet-stream");
    }

    void uploadContentTypeFollowsTheExtension()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, contentType);
        const PracticePatient patient =
            m_server->addPatient(kUser, QStringLiteral("Jean"), QStringLiteral("Dupont"));
        // The bytes are a JPEG in each row, also where image/png or image/tiff is expected. The
        // type can thus come from the name alone and not from the content.
        const QByteArray bytes = makeSampleJpeg(QSize(40, 30), Qt::blue);
        const MediaModel media =
            awaitTask(client()->uploadMedia(bytes, fileName, patient.id, kUser));
        // The server uses the file name as the id of the new picture, which is also why a second
        // upload under one name is a conflict.
        QCOMPARE(media.id, fileName);
        QCOMPARE(media.size, bytes.size());
        const QList<PracticeReceivedRequest> uploads =
            m_server->requestsFor(FakePracticeServer::routeUploadMedia());
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads.first().parts.size(), 1);
        const PracticeMultipartPart& part = uploads.first().parts.first();
        // The form has a single part, which must be called "file". Its content is compared byte
        // for byte, so nothing may be converted on the way.
        QCOMPARE(part.name, QStringLiteral("file"));
        QCOMPARE(part.fileName.value_or(QString()), fileName);
        QCOMPARE(part.contentType, contentType);
        QCOMPARE(part.content, bytes);
        QCOMPARE(m_server->media(kUser, patient.id, fileName)->raw, bytes);
    }

    void statusWithIpIgnoresTheConfiguredAddress()
    {
        // Nobody listens on 127.0.0.2.
        m_config->setServerIp(QStringLiteral("127.0.0.2"));
        const StatusModel status =
            awaitTask(client()->getStatusWithIp(QStringLiteral("127.0.0.1")));
        QCOMPARE(status.status, QStringLiteral("ok"));
        const QList<PracticeReceivedRequest> requests = m_server->requests();
        QCOMPARE(requests.size(), 1);
        // The status check carries no deviceId and no user in its target, unlike the calls that
        // concern a user.
        QCOMPARE(requests.first().target, QByteArray("/api/status"));
        QCOMPARE(requests.first().header("Host"), QByteArray("127.0.0.1:32768"));

        // The counterpart: getStatus() does follow the configured address, where the connection is
        // refused.
        std::optional<HttpException> refused;
        QVERIFY(as(failureOf(client()->getStatus()), refused));
        QCOMPARE(refused->kind(), HttpExceptionKind::ConnectionError);
        // The request itself carries the mark that its failure is not to be logged, which fits the
        // empty log checked below. Asking a server that is not there is an expected outcome of
        // this call.
        QCOMPARE(refused->request().extra.value(QStringLiteral("skipErrorLog")).toBool(), true);
        // Still the one request from before, so the refused call did not fall back to the address
        // that works.
        QCOMPARE(m_server->requests().size(), 1);
        QVERIFY(m_log->entries().isEmpty());
    }

    void idsStayOnePathSegment_data()
    {
        QTest::addColumn<QString>("patientId");
        QTest::addColumn<QString>("mediaId");
        QTest::newRow("slash") << "a/b"
                               << "x/y.jpg";
        // Sent as it is, everything from # on would be read as a fragment and cut off, leaving the
        // patient "p".
        QTest::newRow("hash") << "p#1"
                              << "photo#2.jpg";
        // An unencoded ? would end the path and start a query. The media id is chosen so that the
        // rest would even pass for a deviceId.
        QTest::newRow("question mark") << "p?x=1"
                                       << "m?deviceId=evil.jpg";
        // The percent sign must itself be encoded: p%2F1 travels as p%252F1. Left alone, the
        // server would decode it to p/1, another patient.
        QTest::newRow("percent") << "p%2F1"
                                 << "m%20%25.jpg";
        // The media id becomes ..%2F..%2Fstats, one segment, so its dots cannot climb to another
        // route. Dots inside a longer text, as in p..1, are allowed.
        QTest::newRow("dots and slashes") << "p..1"
                                          << "../../stats";
        QTest::newRow("blank and accent") << "patient é"
                                          << "photo 1.jpg";
        QTest::newRow("marks kept as they are") << "p!*'()~-_.1"
                                                << "m(1)!'~*.jpg";
        // These have a meaning in some part of an address, so they are encoded as well: p$&+,;=:@
        // becomes p%24%26%2B%2C%3B%3D%3A%40.
        QTest::newRow("reserved marks") << "p$&+,;=:@"
                                        << "m[1]{2}|^`.jpg";
    }

    void idsStayOnePathSegment()
    {
        QFETCH(QString, patientId);
        QFETCH(QString, mediaId);
        // The id is given here instead of being left to the server, since the test is about its
        // characters.
        m_server->addPatient(kUser, QStringLiteral("Jean"), QStringLiteral("Dupont"),
                             QDateTime::currentDateTimeUtc(), patientId);
        const QByteArray original = makeSampleJpeg(QSize(80, 60), Qt::green);
        m_server->addMedia(kUser, patientId, mediaId, original);
        // A decoy that a mis-encoded path would reach.
        m_server->addPatient(kUser, QStringLiteral("Decoy"), QStringLiteral("Decoy"),
                             QDateTime::currentDateTimeUtc(), QStringLiteral("a"));

        const QList<MediaModel> medias = awaitTask(client()->getMedias(patientId, kUser));
        QCOMPARE(medias.size(), 1);
        QCOMPARE(medias.first().id, mediaId);
        // Coming back with the same bytes shows that the request found this very picture.
        QCOMPARE(awaitTask(client()->getRaw(mediaId, patientId, kUser)), original);
        const QByteArray preview = awaitTask(client()->getPreview(mediaId, patientId, kUser));
        QVERIFY(!QImage::fromData(preview).isNull());

        const QString encodedPatient = QString::fromLatin1(encodedId(patientId));
        const QString encodedMedia = QString::fromLatin1(encodedId(mediaId));
        QCOMPARE(m_client->getThumbnailUrl(mediaId, patientId, kUser),
                 QStringLiteral("http://127.0.0.1:32768/api/users/") + kEncodedUser +
                     QStringLiteral("/patients/") + encodedPatient + QStringLiteral("/medias/") +
                     encodedMedia + QStringLiteral("/thumbnail"));

        // Another size and colour than the original, so the comparison with the stored bytes can
        // tell whether the picture was replaced.
        const QByteArray edited = makeSampleJpeg(QSize(50, 50), Qt::yellow);
        const MediaModel updated =
            awaitTask(client()->uploadEditedMedia(edited, mediaId, patientId, kUser));
        QCOMPARE(updated.id, mediaId);
        QCOMPARE(m_server->media(kUser, patientId, mediaId)->raw, edited);
        const QList<PracticeReceivedRequest> editedUploads =
            m_server->requestsFor(FakePracticeServer::routeUploadEditedMedia());
        QCOMPARE(editedUploads.size(), 1);
        QCOMPARE(editedUploads.first().parts.first().fileName.value_or(QString()), mediaId);
        // An edited picture is sent as JPEG whatever its id looks like. The row with ../../stats
        // has no picture extension and expects the same type, so the rule for uploadMedia() does
        // not apply here.
        QCOMPARE(editedUploads.first().parts.first().contentType, QByteArray("image/jpeg"));

        // The patient is deleted last, because the calls before it still need the record.
        awaitTask(client()->deleteMedia(mediaId, patientId, kUser));
        QVERIFY(!m_server->media(kUser, patientId, mediaId));
        awaitTask(client()->notifyPatientOpened(patientId, kUser));
        awaitTask(client()->deletePatient(patientId, kUser));
        QVERIFY(!m_server->patient(kUser, patientId));
        // The patient "a" must survive: with the id a/b, a deletion whose slash was not encoded
        // could have ended there.
        QVERIFY(m_server->patient(kUser, QStringLiteral("a")));

        // Records added directly to the server make no request, so the list holds the client's
        // calls alone, each of which concerned this patient. A path that broke apart would show as
        // an empty route or as another patientId.
        for (const PracticeReceivedRequest& request : m_server->requests()) {
            QVERIFY2(!request.route.isEmpty(), request.target.constData());
            QCOMPARE(request.parameters.value(QStringLiteral("patientId")).toString(), patientId);
            if (request.parameters.contains(QStringLiteral("mediaId"))) {
                QCOMPARE(request.parameters.value(QStringLiteral("mediaId")).toString(), mediaId);
            }
            QVERIFY2(request.rawPath.contains("/patients/" + encodedPatient.toLatin1()),
                     request.rawPath.constData());
            if (request.parameters.contains(QStringLiteral("mediaId"))) {
                QVERIFY2(request.rawPath.contains("/medias/" + encodedMedia.toLatin1()),
                         request.rawPath.constData());
            }
            QVERIFY(!request.rawPath.contains('#'));
            // The two downloads carry no query at all; the other calls carry one entry. An id
            // whose ? had got through would raise the count.
            const bool download = request.route.endsWith(QLatin1String("/raw")) ||
                                  request.route.endsWith(QLatin1String("/preview"));
            QCOMPARE(request.query.size(), qsizetype(download ? 0 : 1));
        }
        QVERIFY(m_log->entries().isEmpty());
    }

    void unsendableIdsFailBeforeSending_data()
    {
        // "." and ".." consist of characters that encoding leaves alone, and as whole segments
        // they mean a step in the path, so no encoding can protect them. An empty id would leave
        // its segment out. Such ids are refused before an address is made.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("patientId");
        QTest::addColumn<QString>("mediaId");
        QTest::newRow("patient ..") << "getMedias" << kUser << ".."
                                    << "m.jpg";
        QTest::newRow("patient .") << "deletePatient" << kUser << "."
                                   << "m.jpg";
        QTest::newRow("patient empty") << "deletePatient" << kUser << ""
                                       << "m.jpg";
        QTest::newRow("media ..") << "deleteMedia" << kUser << "p1"
                                  << "..";
        QTest::newRow("media empty") << "uploadEditedMedia" << kUser << "p1"
                                     << "";
        QTest::newRow("user ..") << "getPatients"
                                 << ".."
                                 << "p1"
                                 << "m.jpg";
        QTest::newRow("user empty") << "initUser"
                                    << ""
                                    << "p1"
                                    << "m.jpg";
    }

    void unsendableIdsFailBeforeSending()
    {
        QFETCH(QString, operation);
        QFETCH(QString, userId);
        QFETCH(QString, patientId);
        QFETCH(QString, mediaId);
        const std::exception_ptr failure =
            failureOf(callOperation(client(), operation, userId, patientId, mediaId));
        std::optional<InvalidPathSegmentException> error;
        QVERIFY2(as(failure, error), qPrintable(describeException(failure)));
        // Unlike an error answer from the server, this failure starts in the client and is logged,
        // once per call.
        QCOMPARE(m_log->entries().size(), 1);
        QVERIFY(
            m_log->entries().first().message.startsWith(QStringLiteral("Error in ") + operation));
        QVERIFY(m_server->requests().isEmpty());
        // Each row spoils one of the three ids, and a thumbnail address contains all three, so the
        // builder must refuse the same rows.
        QVERIFY_THROWS_EXCEPTION(InvalidPathSegmentException,
                                 m_client->getThumbnailUrl(mediaId, patientId, userId));
    }

    void recordsAndStatsRoundTrip()
    {
        awaitTask(client()->initUser(kUser));
        const PatientModel created = awaitTask(
            client()->createPatient(QStringLiteral("Anne"), QStringLiteral("Martin"), kUser));
        const PatientModel renamed = awaitTask(client()->updatePatient(
            QStringLiteral("Anne-Marie"), QStringLiteral("Martin"), created.id, kUser));
        QCOMPARE(renamed.id, created.id);
        QCOMPARE(renamed.firstName, QStringLiteral("Anne-Marie"));
        awaitTask(client()->uploadMedia(makeSampleJpeg(QSize(30, 30), Qt::cyan),
                                        QStringLiteral("a.jpg"), created.id, kUser));
        const UserStatsModel stats = awaitTask(client()->getUserStats(kUser));
        // One patient although two calls wrote it: updatePatient() must change the record and not
        // add another. The qint64 is spelled out because QCOMPARE wants the same type on both
        // sides.
        QCOMPARE(stats.patientsCount, qint64(1));
        QCOMPARE(stats.photosCount, qint64(1));
        QCOMPARE(stats.serverPlatform, std::optional<QString>(QStringLiteral("linux")));
        awaitTask(client()->notifyPatientClosed(kUser));

        // A second upload under the same name is refused by the server.
        std::optional<ApiServerException> conflict;
        // The name decides and not the content, since the bytes differ from the first upload. The
        // answer is 409 with the server's own code, and like other error answers it leaves the log
        // empty.
        QVERIFY(as(failureOf(client()->uploadMedia(QByteArray("x"), QStringLiteral("a.jpg"),
                                                   created.id, kUser)),
                   conflict));
        QCOMPARE(conflict->code(), QStringLiteral("MEDIA_ALREADY_EXISTS"));
        QCOMPARE(conflict->statusCode(), 409);
        QVERIFY(m_log->entries().isEmpty());
    }

    void repositoryAndUseCaseForward()
    {
        // The layers are stacked as use case, repository and client, and a call at the top must
        // reach the server once.
        auto repository = std::make_shared<ApiServerRepositoryImpl>(m_client);
        InitUserUseCase initUser(repository);
        awaitTask(initUser.execute(kUser));
        QCOMPARE(m_server->requestsFor(FakePracticeServer::routeInitUser()).size(), 1);
        QCOMPARE(awaitTask(repository->getStatus()).status, QStringLiteral("ok"));
        QCOMPARE(repository->getRawUrl(QStringLiteral("m"), QStringLiteral("p"), kUser),
                 m_client->getRawUrl(QStringLiteral("m"), QStringLiteral("p"), kUser));

        PracticeRouteScript notFound;
        notFound.statusCode = 404;
        notFound.body = R"({"error":{"code":"USER_NOT_FOUND","message":"no user"}})";
        // Set after the successful call, so the same use case object meets a failure next. The
        // exception must pass both layers with its type and code intact.
        m_server->scriptRoute(FakePracticeServer::routeInitUser(), notFound);
        std::optional<ApiServerException> error;
        QVERIFY(as(failureOf(initUser.execute(kUser)), error));
        QCOMPARE(error->code(), QStringLiteral("USER_NOT_FOUND"));
    }
};

// A QCoreApplication is enough here: the tests need an event loop for the network, and QImage
// works without a GUI application.
QTEST_GUILESS_MAIN(TestApiServerRemoteDataSource)
#include "tst_api_server_remote_data_source.moc"
