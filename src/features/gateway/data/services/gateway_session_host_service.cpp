/*
 * Builds the gateway's address from the configured host, which is trimmed so that a blank setting
 * counts as none. baseUrl() turns that case into an exception, while baseUrlFor() answers it with
 * an empty string.
 */
#include "src/features/gateway/data/services/gateway_session_host_service.h"

#include "platform/storage/app_config.h"
#include "src/features/gateway/domain/exceptions/gateway_configuration_exception.h"

namespace orvanta {

QString GatewaySessionHostService::effectiveHost() const
{
    return AppConfig::current()
        .string(QStringLiteral("gateway"), QStringLiteral("address"))
        .trimmed();
}

QString GatewaySessionHostService::baseUrl() const
{
    const QString base = baseUrlFor(effectiveHost());
    if (base.isEmpty()) {
        throw GatewayConfigurationException();
    }
    return base;
}

QString GatewaySessionHostService::baseUrlFor(const QString& host)
{
    if (host.isEmpty()) {
        return {};
    }
    const QString bracketed = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))
                                  ? QLatin1Char('[') + host + QLatin1Char(']')
                                  : host;
    return QStringLiteral("https://") + bracketed + QLatin1Char(':') + QString::number(kPort) +
           QLatin1Char('/');
}

} // namespace orvanta
