// Reads the camera gateway's log listing through the gateway client against the fake gateway on
// 127.0.0.1 (TLS), as "Tous les fichiers de log" does: the longest stall of the reading thread's
// event loop and the reader's peak resident memory. Each run is a fresh reader process; the
// fake gateway serves from this one, so its memory is not counted. Prints each run and the
// medians.
//
//   bench_gateway_logs [entries=1000000] [runs=5]

#include "platform/async/wait_for.h"
#include "platform/http/http_client.h"
#include "src/features/gateway/data/datasources/gateway_remote_data_source_impl.h"
#include "src/features/gateway/data/gateway_http_client_initializer.h"
#include "src/features/gateway/data/services/gateway_session_host_service.h"
#include "testing/gateway/fake_gateway.h"
#include "testing/test_config.h"
#include "testing/tls/test_certificates.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// As first argument, turns this same executable into a reader; main passes it when it starts
// itself again.
const QString kReaderFlag = QStringLiteral("--reader");

// The highest resident set of this process so far, in MiB (VmHWM).
double peakResidentMib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        // -1 stands for a peak that could not be read, here and when no line matches.
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            // For "VmHWM:   204800 kB", mid(6) removes the label, trimming removes the padding,
            // the first field is 204800, and dividing the kB by 1024 gives 200 MiB.
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return -1;
}

// One reading, in this process: prints "stallMs peakMib outcome".
int readOnce()
{
    QFile certificate(testTlsCertificatePath(TestTlsIdentity::PinnedGateway));
    if (!certificate.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no test certificate\n");
        return 1;
    }
    GatewayRemoteDataSourceImpl source(
        GatewayHttpClientInitializer::init(QString::fromUtf8(certificate.readAll()),
                                           QStringLiteral("/nonexistent")),
        std::make_shared<GatewaySessionHostService>());
    QElapsedTimer sinceTick;
    qint64 longestStallMs = 0;
    QTimer ticker;
    // The ticker measures stalls from inside the event loop: restart() returns the time since the
    // previous tick, so a loop blocked for 80 ms shows up as a gap of about 80. Even an idle loop
    // reports about 5, the interval itself.
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&]() { longestStallMs = std::max(longestStallMs, sinceTick.restart()); });
    QString outcome;
    // The clock has to run before the first tick, since restart() needs a timer that was started.
    sinceTick.start();
    ticker.start();
    try {
        outcome =
            QStringLiteral("read %1 entries").arg(orvanta::waitFor(source.getLogFiles()).size());
    } catch (const std::exception& error) {
        // A failed reading still yields a result: the message takes the place of the entry count
        // and the process exits with 0.
        outcome = QString::fromUtf8(error.what());
    }
    // Counts the stretch since the last tick too, which no timeout has reported if the reading
    // ended in a block.
    longestStallMs = std::max(longestStallMs, sinceTick.elapsed());
    // The outcome comes last because it contains spaces; the parent cuts the line at the first
    // two.
    std::printf("%lld %.1f %s\n", static_cast<long long>(longestStallMs), peakResidentMib(),
                qPrintable(outcome));
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // With an even count this is the upper of the two middle values: 10, 20, 30, 40 gives 30.
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Set before the branch, so that parent and reader both use Qt's test locations instead of the
    // user's own.
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = app.arguments();
    if (args.value(1) == kReaderFlag) {
        return readOnce();
    }
    const int entries = args.size() > 1 ? args.at(1).toInt() : 1'000'000;
    const int runs = args.size() > 2 ? args.at(2).toInt() : 5;
    // Written before any reader starts, as the reader gets no address on its command line.
    writeConfigSection(QStringLiteral("gateway"),
                       QJsonObject{{QStringLiteral("address"), QStringLiteral("127.0.0.1")}});

    // The gateway serves from its own thread while this one waits for each reader.
    const QByteArray listing = FakeGateway::logListing(entries);
    QThread gatewayThread;
    QObject gatewayContext;
    // Lives on the gateway thread only to be the target of invokeMethod, which runs the lambdas on
    // that thread.
    gatewayContext.moveToThread(&gatewayThread);
    gatewayThread.start();
    FakeGateway* gateway = nullptr;
    bool listening = false;
    // Builds the gateway on the thread that will serve it. The blocking call returns once the
    // lambda is done, so gateway and listening are set before they are read below. Called from the
    // gateway thread itself, it would deadlock.
    QMetaObject::invokeMethod(
        &gatewayContext,
        [&]() {
            gateway = new FakeGateway();
            listening = gateway->listen();
            gateway->script(
                QStringLiteral("/logs"),
                FakeHttpAnswer::bytes(200, listing, QStringLiteral("application/json")));
        },
        Qt::BlockingQueuedConnection);
    // A failure sets the status instead of returning, so that the gateway is still deleted and its
    // thread stopped at the end.
    int status = 0;
    if (!listening) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", FakeGateway::kDefaultPort);
        status = 1;
    }
    std::printf("%d entries, %.1f MB listing\n", entries, double(listing.size()) / 1e6);
    std::vector<double> stalls;
    std::vector<double> peaks;
    for (int run = 0; run < runs && status == 0; ++run) {
        QProcess reader;
        // Errors of the reader go straight to this process's stderr, while its stdout stays
        // captured for parsing.
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        reader.start(app.applicationFilePath(), {kReaderFlag});
        // Gives each reader up to ten minutes.
        if (!reader.waitForFinished(600'000) || reader.exitCode() != 0) {
            std::fprintf(stderr, "the reader failed\n");
            status = 1;
            break;
        }
        const QString line = QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
        // "12 85.3 read 1000000 entries" splits into 12, 85.3 and everything from the third field
        // on.
        std::printf("run %d: longest stall %s ms, peak resident %s MiB, %s\n", run + 1,
                    qPrintable(line.section(QLatin1Char(' '), 0, 0)),
                    qPrintable(line.section(QLatin1Char(' '), 1, 1)),
                    qPrintable(line.section(QLatin1Char(' '), 2)));
        stalls.push_back(line.section(QLatin1Char(' '), 0, 0).toDouble());
        peaks.push_back(line.section(QLatin1Char(' '), 1, 1).toDouble());
    }
    if (status == 0) {
        std::printf("median longest stall: %.0f ms, median peak resident: %.1f MiB\n",
                    median(stalls), median(peaks));
    }
    // Deletes the gateway on the thread that made it. This must precede quit(): without a running
    // event loop there, the blocking call would never return.
    QMetaObject::invokeMethod(
        &gatewayContext, [&]() { delete gateway; }, Qt::BlockingQueuedConnection);
    gatewayThread.quit();
    // The thread must have ended before its QThread object is destroyed, which is fatal while it
    // still runs.
    gatewayThread.wait();
    return status;
}
