/*
 * Gives what(), as UTF-8, and message() the same fixed text, both taken from defaultMessage so
 * they cannot differ.
 */
#include "src/features/api_server/domain/exceptions/server_configuration_exception.h"

namespace orvanta {

QString ServerConfigurationException::defaultMessage()
{
    return QStringLiteral("Server IP not set. Call setServerIp() first.");
}

ServerConfigurationException::ServerConfigurationException()
    : std::runtime_error(defaultMessage().toStdString())
    , m_message(defaultMessage())
{}

} // namespace orvanta
