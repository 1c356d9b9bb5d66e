#pragma once

#include "platform/http/http_client.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <memory>

namespace orvanta {

// Builds the camera gateway's HTTP client: connect time-out 5 s, send and receive 20 s, the
// gateway's base address, and trust in the pinned certificate only. When the platform's
// verification of the gateway's certificate fails (it names no address the gateway is reached
// by, it is self-signed), the connection is accepted only when the presented certificate is
// exactly a pinned one; every other certificate error fails the request.
class GatewayHttpClientInitializer {
public:
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kSendTimeoutMs = 20000;
    static constexpr int kReceiveTimeoutMs = 20000;

    // certificateText: the shipped asset's text, replaced by "gateway_certificate.pem" of the
    // working directory when that file exists and can be read.
    static std::shared_ptr<HttpClient> init(const QString& certificateText);
    // Same, with the folder searched for "gateway_certificate.pem" given.
    static std::shared_ptr<HttpClient> init(const QString& certificateText,
                                            const QString& workingDirectory);

    // The certificate text in force: the file's when it exists and can be read, else the asset's.
    static QString chooseCertificateText(const QString& assetText, const QString& workingDirectory);
    // "https://<address>:5001/" from the configuration's "gateway"/"address"; empty when unset.
    static QString configuredBaseUrl();
    // True when the presented certificate is, byte for byte, one of the pinned ones.
    static bool isPinned(const QSslCertificate& presented, const QList<QSslCertificate>& pinned);
};

} // namespace orvanta
