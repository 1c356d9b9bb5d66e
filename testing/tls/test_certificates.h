#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace orvanta::testing {

// The test TLS identities kept beside this file.
enum class TestTlsIdentity {
    // The test gateway's certificate ("orvanta-gateway.local"), which the tests pin.
    PinnedGateway,
    // Another self-signed certificate for the same host name, with another key.
    OtherSelfSigned,
    // A self-signed certificate for another host ("other-host.local").
    OtherHost,
    // A certificate for 127.0.0.1 and localhost issued by the test authority below.
    LoopbackByTestCa,
};

struct TestTlsCredentials {
    QSslCertificate certificate;
    QSslKey key;
};

// The folder of the test certificates: $ORVANTA_SOURCE_DIR/testing/tls, or found upward from
// the program's folder.
QString testTlsDir();
QString testTlsCertificatePath(TestTlsIdentity identity);
TestTlsCredentials testTlsCredentials(TestTlsIdentity identity);
// The test authority that issued LoopbackByTestCa.
QSslCertificate testCaCertificate();

} // namespace orvanta::testing
