/*
 * Assembles the gateway's HttpClient: the certificate text is chosen, parsed as PEM and then used
 * twice, as the client's CA list and as the list its certificate check compares with. The base
 * address is read from the configuration once, while the client is built. A missing address or an
 * unusable certificate does not stop the building; the client is returned all the same.
 */
#include "src/features/gateway/data/gateway_http_client_initializer.h"

#include "src/features/gateway/data/services/gateway_session_host_service.h"

#include <QDir>
#include <QFile>

namespace orvanta {

std::shared_ptr<HttpClient> GatewayHttpClientInitializer::init(const QString& certificateText)
{
    return init(certificateText, QDir::currentPath());
}

std::shared_ptr<HttpClient> GatewayHttpClientInitializer::init(const QString& certificateText,
                                                               const QString& workingDirectory)
{
    const QString pinnedText = chooseCertificateText(certificateText, workingDirectory);
    const QList<QSslCertificate> pinned = QSslCertificate::fromData(pinnedText.toUtf8(), QSsl::Pem);
    // isPinned finds no match in an empty list, so the check below refuses whatever certificate it
    // is given.
    if (pinned.isEmpty()) {
        qWarning("GatewayHttpClientInitializer: the pinned certificate is not a PEM "
                 "certificate; every gateway request will fail");
    }

    HttpClientOptions options;
    options.baseUrl = configuredBaseUrl();
    options.connectTimeoutMs = kConnectTimeoutMs;
    options.sendTimeoutMs = kSendTimeoutMs;
    options.receiveTimeoutMs = kReceiveTimeoutMs;
    // Only the pinned certificate is trusted, never the system's roots.
    options.caCertificates = pinned;
    options.trustSystemCaCertificates = false;
    auto client = std::make_shared<HttpClient>(options);
    client->setCertificateCheck(
        [pinned](const QSslCertificate& presented, const QString&, const QList<QSslError>&) {
            return isPinned(presented, pinned);
        });
    return client;
}

QString GatewayHttpClientInitializer::chooseCertificateText(const QString& assetText,
                                                            const QString& workingDirectory)
{
    try {
        // QDir reads an empty path as the current directory, so an empty folder is turned away
        // here to keep the asset's text.
        if (workingDirectory.isEmpty()) {
            return assetText;
        }
        QFile file(QDir(workingDirectory).filePath(QStringLiteral("gateway_certificate.pem")));
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
            return assetText;
        }
        const QByteArray content = file.readAll();
        // readAll can return part of the file before an error, so a failed read drops the content
        // instead of pinning a cut-off text.
        if (file.error() != QFileDevice::NoError) {
            return assetText;
        }
        return QString::fromUtf8(content);
    } catch (...) {
        return assetText;
    }
}

QString GatewayHttpClientInitializer::configuredBaseUrl()
{
    // baseUrlFor gives an empty string for an unset host, where baseUrl() would throw.
    return GatewaySessionHostService::baseUrlFor(GatewaySessionHostService().effectiveHost());
}

bool GatewayHttpClientInitializer::isPinned(const QSslCertificate& presented,
                                            const QList<QSslCertificate>& pinned)
{
    // A null certificate has an empty DER form; without the null checks it would match a null
    // entry of the list.
    if (presented.isNull()) {
        return false;
    }
    const QByteArray der = presented.toDer();
    for (const QSslCertificate& certificate : pinned) {
        if (!certificate.isNull() && certificate.toDer() == der) {
            return true;
        }
    }
    return false;
}

} // namespace orvanta
