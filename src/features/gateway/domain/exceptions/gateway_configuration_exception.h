#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// Raised by every gateway operation while the installation names no camera gateway.
class GatewayConfigurationException : public std::runtime_error {
public:
    GatewayConfigurationException();

    // Always "No camera gateway address configured".
    const QString& message() const { return m_message; }
    QString toString() const { return m_message; }

private:
    QString m_message;
};

} // namespace orvanta
