#pragma once

#include <QString>

namespace orvanta {

// Where the camera gateway is: its host from the configuration ("gateway"/"address") and the
// base address of its API, "https://<host>:5001/". Read at every call.
class GatewaySessionHostService {
public:
    static constexpr int kPort = 5001;

    // Empty while the installation names no gateway.
    QString effectiveHost() const;
    // Throws GatewayConfigurationException while no gateway address is configured.
    QString baseUrl() const;

    // The base address for a host (an IPv6 literal goes in brackets); empty for an empty host.
    static QString baseUrlFor(const QString& host);
};

} // namespace orvanta
