#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// Where the practice server is, for the life of the process: absent at start, set by the server
// search (never persisted here, never cleared). Readers look at it each time they need it.
class ApiServerConfig {
public:
    static constexpr int kPort = 32768;

    // Stores the address as given, without any check, and builds "http://<address>:32768".
    void setServerIp(const QString& serverIp);
    // Throws ServerConfigurationException while no address has been set.
    QString getBaseUrl() const;

    const std::optional<QString>& serverIp() const { return m_serverIp; }
    // Empty until the address is first set.
    const QString& baseUrl() const { return m_baseUrl; }

private:
    std::optional<QString> m_serverIp;
    QString m_baseUrl;
};

} // namespace orvanta
