// orvanta-sim: a practice server on 127.0.0.1 for demonstrations and manual tests; with
// --cloud-port, the cloud project with one demonstration account, the access gate's answer and
// the update feeds of both channels; with --gateway-port, the camera gateway over HTTPS with the
// test gateway certificate (pin testing/tls/gateway.crt), whose camera pictures are those put
// in the folder given by --camera-folder.
//   orvanta-sim [--port 32768] [--data DIR] [--cloud-port PORT] [--gateway-port 5001]
//               [--camera-folder DIR]
//               [--gate none|warn|block|updateRequired | --gate-file FILE]
//               [--feed-bucket BUCKET] [--feed-version VERSION]

#include "simulated_gate.h"
#include "testing/cloud/fake_cloud.h"
#include "testing/gateway/fake_gateway.h"
#include "testing/practice_server/practice_simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <memory>

// Runs up to three local services in one process on one event loop: the practice server in every
// run, the cloud and the camera gateway only when their port options are given. Each part goes
// through the same order: check the port, build and configure the service, then listen, so that
// nothing is served half configured. A value that is refused returns 2, and a port or camera
// folder that cannot be had returns 1, both before the event loop starts. The services are owned
// by main's own variables and so last until the loop ends. Messages go to standard error.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local practice server with sample patients, on 127.0.0.1 only."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (default 32768)."),
                                        QStringLiteral("port"), QStringLiteral("32768"));
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Folder that keeps the state between runs."),
                                        QStringLiteral("dir"));
    // Has no default on purpose: whether this option is set decides if the cloud is built at all.
    // The gateway port works the same way.
    const QCommandLineOption cloudPortOption(
        QStringLiteral("cloud-port"),
        QStringLiteral("Also serve the cloud project (sign-in, log, functions) on this port."),
        QStringLiteral("port"));
    const QCommandLineOption gatewayPortOption(
        QStringLiteral("gateway-port"),
        QStringLiteral("Also serve the camera gateway (HTTPS, test certificate) on this port."),
        QStringLiteral("port"));
    const QCommandLineOption cameraFolderOption(
        QStringLiteral("camera-folder"),
        QStringLiteral("The gateway's camera pictures: the files put in this folder (a JPEG "
                       "counts once written to its end); the gateway's delete removes them."),
        QStringLiteral("dir"));
    const QCommandLineOption gateOption(
        QStringLiteral("gate"),
        QStringLiteral("The access gate's answer: none (default), warn, block or updateRequired."),
        QStringLiteral("severity"), QStringLiteral("none"));
    const QCommandLineOption gateFileOption(
        QStringLiteral("gate-file"),
        QStringLiteral("A JSON file with the gate's outcome (severity, displayTitle, "
                       "displayMessage, warningSnoozeHours, actionUrl), read at each check."),
        QStringLiteral("file"));
    const QCommandLineOption feedBucketOption(
        QStringLiteral("feed-bucket"), QStringLiteral("The bucket of the update feeds."),
        QStringLiteral("bucket"), QStringLiteral("orvanta-local.appspot.com"));
    const QCommandLineOption feedVersionOption(
        QStringLiteral("feed-version"),
        QStringLiteral("The version the update feeds offer (default 0.0.1: nothing newer)."),
        QStringLiteral("version"), QStringLiteral("0.0.1"));
    parser.addOption(portOption);
    parser.addOption(gatewayPortOption);
    parser.addOption(cameraFolderOption);
    parser.addOption(dataOption);
    parser.addOption(cloudPortOption);
    parser.addOption(gateOption);
    parser.addOption(gateFileOption);
    parser.addOption(feedBucketOption);
    parser.addOption(feedVersionOption);
    // Ends the process itself on --help or an unknown option, before any port is opened.
    parser.process(app);

    QTextStream err(stderr);
    bool portOk = false;
    // portOk tells text that is not a number from a real 0. The cloud and gateway checks below
    // reuse the variable, which each conversion sets anew.
    const uint port = parser.value(portOption).toUInt(&portOk);
    // Port 0 would let the system pick any free port, so it is refused. The upper limit keeps the
    // cast to quint16 exact: 65536 would otherwise turn into 0.
    if (!portOk || port == 0 || port > 65535) {
        err << "orvanta-sim: invalid port " << parser.value(portOption) << "\n";
        return 2;
    }

    orvanta::testing::PracticeSimulatorOptions options;
    options.port = static_cast<quint16>(port);
    // Empty without --data; the cloud part tests this same field to decide whether it keeps a
    // state file.
    options.dataDirectory = parser.value(dataOption);
    orvanta::testing::PracticeSimulator simulator(options);
    // Comes before the optional services, so a practice port already in use ends the run before
    // either of them is built.
    if (!simulator.start()) {
        err << "orvanta-sim: cannot listen on 127.0.0.1:" << port << ": " << simulator.errorString()
            << "\n";
        return 1;
    }
    err << "orvanta-sim: practice server on http://127.0.0.1:" << simulator.server().port()
        << " (WebSocket ws://127.0.0.1:" << simulator.server().port() << "/api/ws)\n";

    // The cloud project of the local configuration, with its demonstration account.
    std::unique_ptr<orvanta::testing::FakeCloud> cloud;
    if (parser.isSet(cloudPortOption)) {
        const uint cloudPort = parser.value(cloudPortOption).toUInt(&portOk);
        if (!portOk || cloudPort == 0 || cloudPort > 65535) {
            err << "orvanta-sim: invalid cloud port " << parser.value(cloudPortOption) << "\n";
            return 2;
        }
        cloud = std::make_unique<orvanta::testing::FakeCloud>(QStringLiteral("local-demo-key"),
                                                              QStringLiteral("orvanta-local"));
        cloud->setRequireAuthForDocuments(false);
        // The remembered session offers its ID token to the custom-token sign-in.
        cloud->setAcceptIdTokensAsCustomTokens(true);
        // The cloud shares the practice server's data folder and keeps its own cloud.json there.
        // Without --data no state file is set.
        if (!options.dataDirectory.isEmpty()) {
            // The folder is made first so that cloud.json has a place to be written on a first
            // run.
            QDir().mkpath(options.dataDirectory);
            // A failure here is only reported: the cloud still starts, unlike with a bad port or
            // severity, which end the run.
            if (!cloud->setStateFile(
                    QDir(options.dataDirectory).filePath(QStringLiteral("cloud.json")))) {
                err << "orvanta-sim: cannot read the cloud state in " << options.dataDirectory
                    << "\n";
            }
        }
        // The message printed once the cloud listens repeats this address and password as plain
        // text, so change them in both places.
        cloud->addAccount({QStringLiteral("demo@orvanta.test"), QStringLiteral("orvanta-demo"),
                           QStringLiteral("demo-user"), false});
        const QString severity = parser.value(gateOption);
        // Checked inside the cloud branch because only the cloud uses the gate; without
        // --cloud-port the value of --gate is not looked at.
        if (!SimulatedGate::isSeverity(severity)) {
            err << "orvanta-sim: unknown gate severity " << severity << "\n";
            return 2;
        }
        // Shared because the handler below captures its own copy of the pointer, which keeps the
        // gate alive after this block has ended.
        auto gate = std::make_shared<SimulatedGate>(severity, parser.value(gateFileOption));
        // A handler rather than a fixed response, so that answer() runs for each call and an
        // edited gate file takes effect without a restart.
        cloud->setFunctionHandler(QStringLiteral("resolveAccessGate"),
                                  [gate]() { return gate->answer(); });
        cloud->setFunctionResponse(QStringLiteral("updateUserStatsWithDaily"), 200,
                                   QByteArrayLiteral("{\"success\":true}"));
        // Both channels offer the same version; their paths differ in one folder, as in
        // client/linux/beta/latest/appcast.xml.
        for (const QString& channel : {QStringLiteral("stable"), QStringLiteral("beta")}) {
            // The base address is put together from the checked port because the cloud is not
            // listening yet at this point.
            cloud->setStorageObject(
                parser.value(feedBucketOption),
                QStringLiteral("client/linux/") + channel + QStringLiteral("/latest/appcast.xml"),
                SimulatedGate::appcast(channel, parser.value(feedVersionOption),
                                       QStringLiteral("http://127.0.0.1:%1").arg(cloudPort)));
        }
        // Last step of the cloud part: the account, gate and feeds are in place before the first
        // request can come in.
        if (!cloud->start(static_cast<quint16>(cloudPort))) {
            err << "orvanta-sim: cannot listen on 127.0.0.1:" << cloudPort << " for the cloud\n";
            return 1;
        }
        err << "orvanta-sim: cloud on " << cloud->baseUrl()
            << " (account demo@orvanta.test / orvanta-demo)\n";
    }
    // The camera gateway with a camera attached and a few log files.
    std::unique_ptr<orvanta::testing::FakeGateway> gateway;
    if (parser.isSet(gatewayPortOption)) {
        const uint gatewayPort = parser.value(gatewayPortOption).toUInt(&portOk);
        if (!portOk || gatewayPort == 0 || gatewayPort > 65535) {
            err << "orvanta-sim: invalid gateway port " << parser.value(gatewayPortOption) << "\n";
            return 2;
        }
        gateway = std::make_unique<orvanta::testing::FakeGateway>();
        gateway->setCameraName(QStringLiteral("Appareil de démonstration"));
        gateway->setGatewayName(QStringLiteral("Passerelle du cabinet"));
        // Taken once, so that the two log files are dated exactly one day apart, the previous one
        // being the older.
        const QDateTime now = QDateTime::currentDateTime();
        gateway->addLogFile({QStringLiteral("gateway-previous.log"),
                             QStringLiteral("Passerelle démarrée\nCaméra détectée\n"),
                             now.addDays(-1)});
        gateway->addLogFile({QStringLiteral("gateway.log"),
                             QStringLiteral("Passerelle démarrée\nCaméra détectée\n"
                                            "En attente de photos\n"),
                             now});
        if (parser.isSet(cameraFolderOption)) {
            // Made absolute so that the folder does not depend on the working directory and the
            // message below shows its full path.
            const QString cameraFolder = QDir(parser.value(cameraFolderOption)).absolutePath();
            // Creates the folder when it is missing, so that it can start out empty and be filled
            // while the gateway runs.
            if (!QDir().mkpath(cameraFolder)) {
                err << "orvanta-sim: cannot create the camera folder " << cameraFolder << "\n";
                return 1;
            }
            gateway->setCameraFolder(cameraFolder);
            err << "orvanta-sim: camera pictures from " << cameraFolder << "\n";
        }
        // Comes after the names, log files and camera folder are set, so the first client already
        // finds them.
        if (!gateway->listen(static_cast<quint16>(gatewayPort))) {
            err << "orvanta-sim: cannot listen on 127.0.0.1:" << gatewayPort
                << " for the gateway\n";
            return 1;
        }
        err << "orvanta-sim: camera gateway on " << gateway->baseUrl() << "\n";
    }
    // The stream buffers its text and would otherwise hold the addresses back until main returns,
    // which is after the servers have stopped. The early returns need no flush, as the stream's
    // destructor writes out what is left.
    err.flush();
    // Blocks while the services answer. When the loop ends, the gateway, the cloud and the
    // simulator are destroyed in that order, all before the application object they run under.
    return app.exec();
}
