/*
 * Loads test certificates and keys from PEM files in one folder, where an identity's stem gives
 * both its .crt and its .key. The folder is looked up again at each call, and nothing is cached.
 */
#include "testing/tls/test_certificates.h"

#include "testing/test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace orvanta::testing {

namespace {

QString baseName(TestTlsIdentity identity)
{
    switch (identity) {
    case TestTlsIdentity::PinnedGateway:
        return QStringLiteral("gateway");
    case TestTlsIdentity::OtherSelfSigned:
        return QStringLiteral("other_self_signed");
    case TestTlsIdentity::OtherHost:
        return QStringLiteral("other_host");
    case TestTlsIdentity::LoopbackByTestCa:
        // Leaves the switch for the return below it, so that every path returns a name without a
        // default case.
        break;
    }
    return QStringLiteral("loopback_by_test_ca");
}

// A file that cannot be read gives a warning and an empty array, from which the callers build a
// null certificate or key.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Cannot read the test TLS file %s", qPrintable(path));
        return {};
    }
    return file.readAll();
}

} // namespace

QString testTlsDir()
{
    const QString source = sourceDir();
    if (!source.isEmpty()) {
        return source + QStringLiteral("/testing/tls");
    }
    QDir dir(QCoreApplication::applicationDirPath());
    // Looks in the program's folder and at most five above it, with gateway.crt as the mark: from
    // /src/build/bin it tries that folder, then /src/build, then /src.
    for (int depth = 0; depth < 6; ++depth) {
        if (QFile::exists(dir.filePath(QStringLiteral("testing/tls/gateway.crt")))) {
            return dir.filePath(QStringLiteral("testing/tls"));
        }
        if (!dir.cdUp()) {
            break;
        }
    }
    return QStringLiteral("testing/tls");
}

QString testTlsCertificatePath(TestTlsIdentity identity)
{
    return testTlsDir() + QLatin1Char('/') + baseName(identity) + QStringLiteral(".crt");
}

TestTlsCredentials testTlsCredentials(TestTlsIdentity identity)
{
    const QString stem = testTlsDir() + QLatin1Char('/') + baseName(identity);
    TestTlsCredentials credentials;
    credentials.certificate = QSslCertificate(readFile(stem + QStringLiteral(".crt")), QSsl::Pem);
    // QSslKey does not work out the algorithm by itself, so the key files must hold elliptic curve
    // keys.
    credentials.key =
        QSslKey(readFile(stem + QStringLiteral(".key")), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    return credentials;
}

QSslCertificate testCaCertificate()
{
    return QSslCertificate(readFile(testTlsDir() + QStringLiteral("/test_ca.crt")), QSsl::Pem);
}

} // namespace orvanta::testing
