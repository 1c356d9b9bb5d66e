/*
 * Builds a small network for tests by running the ip command. setUp() first checks that it is in a
 * namespace of its own, then makes an interface, gives it addresses and sets the route, which
 * setRoutesSilent() can switch afterwards.
 */
#include "testing/private_test_network.h"

#include <QProcess>

namespace orvanta::testing {

// False when the program cannot start, runs past 10 seconds, crashes or exits with a code other
// than 0. `output` may be null.
bool PrivateTestNetwork::run(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        return false;
    }
    if (output) {
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Splits at spaces without any quoting, so no single argument may contain one.
bool PrivateTestNetwork::ip(const QString& arguments)
{
    return run(QStringLiteral("ip"), arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

bool PrivateTestNetwork::setUp(QString* skipReason)
{
    QString links;
    if (!run(QStringLiteral("ip"),
             {QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show")}, &links)) {
        *skipReason = QStringLiteral("the ip command is not available");
        return false;
    }
    const QStringList lines = links.trimmed().split(QLatin1Char('\n'));
    // Checked before anything is changed, so that the interfaces and routes of a real host are
    // left alone.
    if (lines.size() != 1 || !lines.first().contains(QLatin1String(": lo:"))) {
        *skipReason = QStringLiteral("not in a private network namespace (more than lo is listed)");
        return false;
    }
    QString name;
    if (ip(QStringLiteral("link add dummy0 type dummy"))) {
        name = QStringLiteral("dummy0");
    } else if (ip(QStringLiteral("link add sweep0 type veth peer name sweep1")) &&
               ip(QStringLiteral("link set sweep1 up"))) {
        name = QStringLiteral("sweep0");
    } else {
        *skipReason = QStringLiteral("no dummy or veth interface can be made");
        return false;
    }
    // noprefixroute stops the kernel from adding its own route for the /24, which leaves routing
    // to setRoutesSilent().
    if (!ip(QStringLiteral("addr add %1/24 dev %2 noprefixroute")
                .arg(QString::fromLatin1(kOwnAddress), name)) ||
        !ip(QStringLiteral("addr add %1/32 dev %2")
                .arg(QString::fromLatin1(kServerAddress), name)) ||
        !ip(QStringLiteral("link set ") + name + QStringLiteral(" up"))) {
        *skipReason = QStringLiteral("the test network cannot be configured");
        return false;
    }
    // Must be set before setRoutesSilent(), which puts the name into its commands.
    m_interface = name;
    if (!setRoutesSilent(false)) {
        m_interface.clear();
        *skipReason = QStringLiteral("the test routes cannot be set");
        return false;
    }
    return true;
}

bool PrivateTestNetwork::setRoutesSilent(bool silent)
{
    // Either route may be absent, so failed deletions are ignored and the result is that of the
    // addition. Silent sends packets out through the test interface; otherwise the kernel refuses
    // them at once as unreachable.
    ip(QStringLiteral("route del unreachable 10.77.0.0/24"));
    ip(QStringLiteral("route del 10.77.0.0/24 dev ") + m_interface);
    return silent ? ip(QStringLiteral("route add 10.77.0.0/24 dev ") + m_interface)
                  : ip(QStringLiteral("route add unreachable 10.77.0.0/24"));
}

} // namespace orvanta::testing
