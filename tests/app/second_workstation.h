/*
 * Joins two processes by a line protocol over the child's standard input and output.
 * SecondWorkstation prepares the folders, starts this same executable and waits for a first answer
 * with the device id; after that, call() writes one JSON line and waits for the next answer. In
 * the child, runSecondWorkstation() cuts its input into lines and starts performAndAnswer() for
 * each, which has perform() make the change and prints the result or the error. Answers do not
 * name their command, so they are matched by order: hand over one change at a time.
 */
#pragma once

// Another workstation of the same practice, in a process of its own: the test program started
// again with ORVANTA_SECOND_WORKSTATION set runs the whole application with its own home,
// profile and device id, signed in as the same user, and makes the changes it is told on its
// standard input (one JSON object a line) through the application's own services, as its
// screens do. It answers each change on its standard output with one JSON line.

#include "platform/async/fire_and_forget.h"
#include "platform/navigation/navigator.h"
#include "platform/state/app_scope.h"
#include "src/app/main_app.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/device_id_service.h"
#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/media/application/media_application_service.h"
#include "src/features/patient/application/patient_application_service.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "testing/practice_server/picture_renditions.h"
#include "testing/screenshots.h"
#include "tests/app/whole_application.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace orvanta::testing {

inline constexpr char kSecondWorkstationVariable[] = "ORVANTA_SECOND_WORKSTATION";

namespace second_workstation {

// A reply takes exactly one line, for example answer {"id":"p1"}, because compact JSON has no line
// breaks and escapes those inside strings. The leading word lets nextAnswer() tell it from other
// output on the same stream.
inline void answer(const QJsonObject& reply)
{
    const QByteArray line = "answer " + QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    // Standard output to a pipe is normally buffered in blocks, so without the flush a short reply
    // could stay here while the other process waits for it.
    std::fflush(stdout);
}

// What this workstation made or found, by id, for the changes that follow.
struct Known {
    QHash<QString, PatientEntity> patients;
    // Filled by addPicture and retouchPicture. Unlike patients, pictures are not looked up
    // anywhere else, so a later change must name one made here.
    QHash<QString, MediaEntity> pictures;

    // Prefers the entity this workstation got from its own last change, then looks in the loaded
    // patient list. An id found in neither throws, which performAndAnswer() turns into an error
    // reply.
    PatientEntity patient(const QString& id, AppScope& scope) const
    {
        if (patients.contains(id)) {
            return patients.value(id);
        }
        const QList<PatientEntity>* listed =
            scope.read(patientListNotifierProvider())->state().valueOrNull();
        if (listed) {
            for (const PatientEntity& entry : *listed) {
                if (entry.id == id) {
                    return entry;
                }
            }
        }
        throw std::runtime_error(("no patient " + id).toStdString());
    }
};

// The command is taken by value because the coroutine may run on after its caller's variables are
// gone, and the shared pointer keeps Known alive across each co_await. window is a plain pointer
// and must outlive the change. A missing field reads as an empty string, or as 0 for seed.
inline QCoro::Task<QJsonObject> perform(QJsonObject command, std::shared_ptr<Known> known,
                                        QWidget* window)
{
    AppScope& scope = AppScope::instance();
    const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
    const QString op = command.value(QStringLiteral("op")).toString();
    const QString id = command.value(QStringLiteral("id")).toString();
    const QString patientId = command.value(QStringLiteral("patientId")).toString();
    const int seed = command.value(QStringLiteral("seed")).toInt();
    const auto patients = sl().get<PatientApplicationService>();
    const auto media = sl().get<MediaApplicationService>();
    if (op == QStringLiteral("createPatient") || op == QStringLiteral("renamePatient")) {
        const QString firstName = command.value(QStringLiteral("firstName")).toString();
        const QString lastName = command.value(QStringLiteral("lastName")).toString();
        // (g++ 12 cannot compile a co_await inside a conditional expression.)
        PatientEntity patient;
        if (op == QStringLiteral("createPatient")) {
            patient = co_await patients->addPatient(firstName, lastName, scope, userId);
        } else {
            patient = co_await patients->updatePatient(firstName, lastName,
                                                       known->patient(id, scope), scope, userId);
        }
        // Keeps the entity the service returned, so that a later rename or deletion starts from it
        // and not from an older one.
        known->patients.insert(patient.id, patient);
        co_return QJsonObject{{QStringLiteral("id"), patient.id}};
    }
    if (op == QStringLiteral("deletePatient")) {
        co_await patients->deletePatient(known->patient(id, scope), scope, userId);
        // Not reached when the deletion throws, so a patient that could not be deleted stays
        // known.
        known->patients.remove(id);
        co_return QJsonObject{{QStringLiteral("id"), id}};
    }
    if (op == QStringLiteral("addPicture") || op == QStringLiteral("retouchPicture")) {
        const PatientEntity patient = known->patient(patientId, scope);
        // The two changes use different colours, so a retouched picture differs from the added one
        // even with the same seed.
        const QByteArray bytes =
            makeSampleJpeg(QSize(640, 480),
                           op == QStringLiteral("addPicture") ? Qt::darkGreen : Qt::darkRed, seed);
        MediaEntity picture;
        if (op == QStringLiteral("addPicture")) {
            picture = co_await media->uploadMedia(
                bytes, command.value(QStringLiteral("name")).toString(), patient, scope, userId);
        } else {
            picture = co_await media->uploadEditedMedia(bytes, known->pictures.value(id), patient,
                                                        scope, userId);
        }
        known->pictures.insert(picture.id, picture);
        co_return QJsonObject{{QStringLiteral("id"), picture.id},
                              {QStringLiteral("size"), static_cast<qint64>(picture.size)}};
    }
    if (op == QStringLiteral("deletePicture")) {
        co_await media->deleteMedia(known->pictures.value(id), known->patient(patientId, scope),
                                    scope, userId);
        known->pictures.remove(id);
        co_return QJsonObject{{QStringLiteral("id"), id}};
    }
    if (op == QStringLiteral("screenshot")) {
        const bool saved =
            saveScreenshot(window, command.value(QStringLiteral("name")).toString() + ".png");
        co_return QJsonObject{{QStringLiteral("saved"), saved}};
    }
    throw std::runtime_error(("unknown change " + op).toStdString());
}

// Catches whatever perform() throws, so that a failed change is answered too; without a reply the
// caller would wait out its whole time limit.
inline QCoro::Task<> performAndAnswer(QJsonObject command, std::shared_ptr<Known> known,
                                      QWidget* window)
{
    QJsonObject reply;
    try {
        reply = co_await perform(command, known, window);
    } catch (...) {
        reply = QJsonObject{{QStringLiteral("error"), describeException(std::current_exception())}};
    }
    answer(reply);
}

} // namespace second_workstation

// The other workstation's side: the whole application in a window of its own, started from the
// current folder (which holds the forced user id); ends when its standard input closes.
inline int runSecondWorkstation()
{
    using namespace second_workstation;
    QWidget window;
    MainApp* root = startWholeApplication(window);
    QElapsedTimer started;
    started.start();
    // The page is tested for null before its name is read. The home page, an open channel and a
    // loaded patient list must all be there at once before the first answer says that changes can
    // come.
    while (!(root->navigator()->currentPage() &&
             root->navigator()->currentPage()->objectName() == QStringLiteral("HomePage") &&
             sl().get<ApiServerWebSocketService>()->hasOpenChannel() &&
             AppScope::instance().read(patientListNotifierProvider())->state().hasData())) {
        // Shorter than the 30000 ms that start() waits, so this error can arrive before the parent
        // gives up. It holds no deviceId, which start() takes as failure.
        if (started.elapsed() > 20000) {
            answer(QJsonObject{{QStringLiteral("error"), QStringLiteral("did not start")}});
            return 1;
        }
        QTest::qWait(20);
    }
    answer(QJsonObject{{QStringLiteral("deviceId"), sl().get<DeviceIdService>()->getDeviceId()}});

    auto known = std::make_shared<Known>();
    QByteArray pending;
    // Has the event loop watch the input, so that the application keeps working between changes; a
    // blocking read would freeze it.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&]() {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // Zero means that the other side closed the pipe. An input at its end stays readable, so
        // the notifier is switched off to keep it from firing again before the loop ends.
        if (count <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, count);
        qsizetype end = -1;
        // One read may bring several commands or end inside one. When the buffer holds {"op":"a"},
        // a line break and then {"op", the first is started and the last five characters wait for
        // the next read.
        while ((end = pending.indexOf('\n')) >= 0) {
            // A line that is not a JSON object becomes an empty object, whose empty op is answered
            // as an unknown change.
            const QJsonObject command = QJsonDocument::fromJson(pending.left(end)).object();
            pending.remove(0, end + 1);
            fireAndForget(performAndAnswer(command, known, &window));
        }
    });
    return QCoreApplication::exec();
}

// This workstation's side: starts the other one and hands it changes.
class SecondWorkstation {
public:
    // Closing the write channel is the child's signal to quit. It gets 10 seconds for that and is
    // then killed, so that it does not go on running after this object.
    ~SecondWorkstation()
    {
        if (m_process.state() == QProcess::NotRunning) {
            return;
        }
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Starts it in folder (its home and profile under it), signed in as userId; true once it
    // shows its home page with the channel open. Its device id is then deviceId().
    bool start(const QString& folder, const QString& userId)
    {
        QDir root(folder);
        for (const char* sub : {"home", "config", "data", "cache", "work"}) {
            if (!root.mkpath(QString::fromLatin1(sub))) {
                return false;
            }
        }
        // Has to come before the process starts, since the child runs in work and the forced user
        // id is kept there.
        if (!startInFolderWithForcedUser(root.filePath(QStringLiteral("work")), userId)) {
            return false;
        }
        // Begins with a copy of this process's environment, so that the child inherits settings
        // such as the display, and then replaces the home and profile folders with those under
        // folder.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kSecondWorkstationVariable), QStringLiteral("1"));
        environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"),
                           root.filePath(QStringLiteral("cache")));
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(root.filePath(QStringLiteral("work")));
        // Its warnings go to this test's output; its standard output carries the answers.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {});
        if (!m_process.waitForStarted(10000)) {
            return false;
        }
        const QJsonObject ready = nextAnswer(30000);
        m_deviceId = ready.value(QStringLiteral("deviceId")).toString();
        // An error reply, a time-out and an early exit all leave the id empty, so this one test
        // covers them.
        return !m_deviceId.isEmpty();
    }

    const QString& deviceId() const { return m_deviceId; }

    // Hands it one change and waits for its answer, this process's events going on meanwhile.
    QJsonObject call(const QJsonObject& command, int timeoutMs = 15000)
    {
        m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        // An empty object means that no answer came; a change that failed comes back with an error
        // field instead.
        return nextAnswer(timeoutMs);
    }

private:
    QJsonObject nextAnswer(int timeoutMs)
    {
        QJsonObject reply;
        (void)QTest::qWaitFor(
            [&]() {
                // Lines are read before the process state is looked at, so that an answer printed
                // just before the child ended is still found. Lines without the prefix are
                // dropped, and mid(7) cuts off the seven characters of the prefix, its space
                // included.
                while (m_process.canReadLine()) {
                    const QByteArray line = m_process.readLine().trimmed();
                    if (line.startsWith("answer ")) {
                        reply = QJsonDocument::fromJson(line.mid(7)).object();
                        return true;
                    }
                }
                // Ends the wait as soon as the child is gone instead of using up the time limit;
                // the reply then stays empty.
                return m_process.state() == QProcess::NotRunning;
            },
            timeoutMs);
        if (reply.isEmpty()) {
            qWarning("the other workstation gave no answer");
        }
        return reply;
    }

    QProcess m_process;
    QString m_deviceId;
};

} // namespace orvanta::testing
