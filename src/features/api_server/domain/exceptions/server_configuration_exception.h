#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// Raised by every practice server operation while no server address has been set.
class ServerConfigurationException : public std::runtime_error {
public:
    ServerConfigurationException();

    // Always "Server IP not set. Call setServerIp() first."
    const QString& message() const { return m_message; }
    QString toString() const { return m_message; }

    static QString defaultMessage();

private:
    QString m_message;
};

} // namespace orvanta
