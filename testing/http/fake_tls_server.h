#pragma once

#include "testing/http/fake_http_server.h"

#include <QSslCertificate>
#include <QSslKey>

namespace orvanta::testing {

// FakeHttpServer over TLS: every accepted connection presents the given certificate and key,
// then serves HTTP/1.1 like the plain server.
class FakeTlsServer : public FakeHttpServer {
    Q_OBJECT
public:
    FakeTlsServer(QSslCertificate certificate, QSslKey key, QObject* parent = nullptr);
    ~FakeTlsServer() override;

    void setCredentials(QSslCertificate certificate, QSslKey key);
    QString baseUrl() const override;

    int handshakesCompleted() const { return m_handshakesCompleted; }
    int handshakesFailed() const { return m_handshakesFailed; }

protected:
    QTcpSocket* createSocket(qintptr descriptor) override;

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
    int m_handshakesCompleted = 0;
    int m_handshakesFailed = 0;
};

} // namespace orvanta::testing
