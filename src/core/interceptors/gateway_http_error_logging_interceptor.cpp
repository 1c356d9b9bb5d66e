/*
 * Turns a stream of request results into a few log entries: a failure is looked up under its
 * request's method and address, and reaches the log only when the stored RepeatedFailure reports
 * it as new. An answer removes the entry, so the next failure of that request starts afresh. Both
 * handlers build the key with requestKey(), which must give the same text for a request and for
 * its answer.
 */
#include "src/core/interceptors/gateway_http_error_logging_interceptor.h"

#include "src/core/interceptors/http_error_block.h"

namespace orvanta {

namespace {

// Beyond this many failing addresses at once, they are forgotten and logged anew.
constexpr qsizetype kMaxFailingAddresses = 1000;

QString requestKey(const HttpRequestOptions& request)
{
    return request.method + QLatin1Char(' ') + requestAddressText(request);
}

// How a request failed: the same kind and status again is the same failure.
QString failureKind(const HttpException& error)
{
    // The status is 0 when there was no answer; kind 4 with status 500 gives "4 500".
    return QString::number(static_cast<int>(error.kind())) + QLatin1Char(' ') +
           QString::number(error.response() ? error.response()->statusCode : 0);
}

} // namespace

GatewayHttpErrorLoggingInterceptor::GatewayHttpErrorLoggingInterceptor(
    std::shared_ptr<ILogRepository> log)
    : m_log(std::move(log))
{}

GatewayHttpErrorLoggingInterceptor::GatewayHttpErrorLoggingInterceptor(LogProvider provider)
    : m_provider(std::move(provider))
{}

std::shared_ptr<ILogRepository> GatewayHttpErrorLoggingInterceptor::log()
{
    // A provider that returns null is asked again at the next call; the first log it returns is
    // kept.
    if (!m_log && m_provider) {
        m_log = m_provider();
    }
    return m_log;
}

void GatewayHttpErrorLoggingInterceptor::onResponse(const HttpResponse& response)
{
    const auto failing = m_failing.find(requestKey(response.request));
    if (failing == m_failing.end()) {
        return;
    }
    // The result is read before the erase, which destroys the entry.
    const std::optional<int> failures = failing->succeeded();
    m_failing.erase(failing);
    const std::shared_ptr<ILogRepository> repository = log();
    if (failures && repository) {
        repository->logInfo(requestKey(response.request) + QStringLiteral(" answered again") +
                            RepeatedFailure::afterPassesText(*failures));
    }
}

void GatewayHttpErrorLoggingInterceptor::onError(const HttpException& error)
{
    if (requestAddressText(error.request()).endsWith(QLatin1String("/gateway/info"))) {
        return;
    }
    // Tested before the insertion below, so the table never holds more than 1000 entries.
    if (m_failing.size() >= kMaxFailingAddresses) {
        m_failing.clear();
    }
    // operator[] creates the entry at the first failure of a key.
    if (!m_failing[requestKey(error.request())].failed(failureKind(error))) {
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
