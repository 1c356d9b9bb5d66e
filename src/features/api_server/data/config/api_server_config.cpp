/*
 * Keeps the address and the base URL built from it in step by writing both in one setter.
 */
#include "src/features/api_server/data/config/api_server_config.h"

#include "src/features/api_server/domain/exceptions/server_configuration_exception.h"

namespace orvanta {

void ApiServerConfig::setServerIp(const QString& serverIp)
{
    m_serverIp = serverIp;
    m_baseUrl = QStringLiteral("http://") + serverIp + QLatin1Char(':') + QString::number(kPort);
}

QString ApiServerConfig::getBaseUrl() const
{
    // An empty address still counts as set.
    if (!m_serverIp) {
        throw ServerConfigurationException();
    }
    return m_baseUrl;
}

} // namespace orvanta
