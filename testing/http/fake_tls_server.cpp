/*
 * Puts TLS beneath the base server's HTTP: each accepted descriptor is wrapped in a QSslSocket
 * that gets the current certificate and key and starts the server side of the handshake. Handlers
 * on that socket's signals keep the two handshake counters.
 */
#include "testing/http/fake_tls_server.h"

#include <QSslSocket>

namespace orvanta::testing {

FakeTlsServer::FakeTlsServer(QSslCertificate certificate, QSslKey key, QObject* parent)
    : FakeHttpServer(parent)
    , m_certificate(std::move(certificate))
    , m_key(std::move(key))
{}

FakeTlsServer::~FakeTlsServer()
{
    // Closing aborts the open connections, whose handlers count on this object: close while it
    // is still whole rather than from the base class's destructor.
    close();
}

void FakeTlsServer::setCredentials(QSslCertificate certificate, QSslKey key)
{
    // createSocket reads these once per connection, so a change reaches the next accepted
    // connection and leaves open ones as they were.
    m_certificate = std::move(certificate);
    m_key = std::move(key);
}

QString FakeTlsServer::baseUrl() const
{
    return QStringLiteral("https://%1:%2").arg(address().toString()).arg(port());
}

QTcpSocket* FakeTlsServer::createSocket(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return nullptr;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    connect(socket, &QSslSocket::encrypted, this, [this, socket]() {
        socket->setProperty("handshakeDone", true);
        ++m_handshakesCompleted;
    });
    // A disconnect before encrypted has set the property counts as a failed handshake; a later one
    // is an ordinary close.
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket]() {
        if (!socket->property("handshakeDone").toBool()) {
            ++m_handshakesFailed;
        }
    });
    socket->startServerEncryption();
    return socket;
}

} // namespace orvanta::testing
