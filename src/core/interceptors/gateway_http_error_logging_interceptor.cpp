#include "src/core/interceptors/gateway_http_error_logging_interceptor.h"

#include "src/core/interceptors/http_error_block.h"

namespace orvanta {

GatewayHttpErrorLoggingInterceptor::GatewayHttpErrorLoggingInterceptor(
    std::shared_ptr<ILogRepository> log)
    : m_log(std::move(log))
{}

GatewayHttpErrorLoggingInterceptor::GatewayHttpErrorLoggingInterceptor(LogProvider provider)
    : m_provider(std::move(provider))
{}

std::shared_ptr<ILogRepository> GatewayHttpErrorLoggingInterceptor::log()
{
    if (!m_log && m_provider) {
        m_log = m_provider();
    }
    return m_log;
}

void GatewayHttpErrorLoggingInterceptor::onError(const HttpException& error)
{
    if (requestAddressText(error.request()).endsWith(QLatin1String("/gateway/info"))) {
        return;
    }
    try {
        const std::shared_ptr<ILogRepository> repository = log();
        if (!repository) {
            qWarning("GatewayHttpErrorLoggingInterceptor: no log to write to");
            return;
        }
        repository->logError(buildHttpErrorBlock(error), std::make_exception_ptr(error),
                             error.stackTrace());
    } catch (const std::exception& failure) {
        qWarning("GatewayHttpErrorLoggingInterceptor: logging failed: %s", failure.what());
    } catch (...) {
        qWarning("GatewayHttpErrorLoggingInterceptor: logging failed");
    }
}

} // namespace orvanta
