/*
 * Passes a failed request through two filters, the skip flag and then the connection time-out, and
 * hands what remains to the log as one text block. The log is fetched inside the try block, so an
 * exception from the provider also ends as a console warning.
 */
#include "src/core/interceptors/http_error_logging_interceptor.h"

#include "src/core/interceptors/http_error_block.h"

#include <QDebug>
#include <QMetaType>

namespace orvanta {

HttpErrorLoggingInterceptor::HttpErrorLoggingInterceptor(std::shared_ptr<ILogRepository> log)
    : m_log(std::move(log))
{}

HttpErrorLoggingInterceptor::HttpErrorLoggingInterceptor(LogProvider provider)
    : m_provider(std::move(provider))
{}

std::shared_ptr<ILogRepository> HttpErrorLoggingInterceptor::log()
{
    if (!m_log && m_provider) {
        m_log = m_provider();
    }
    return m_log;
}

void HttpErrorLoggingInterceptor::onError(const HttpException& error)
{
    const QVariant skip = error.request().extra.value(QStringLiteral("skipErrorLog"));
    // The type is tested because toBool() converts other types too: a string "true" does not
    // suppress the entry.
    if (skip.metaType().id() == QMetaType::Bool && skip.toBool()) {
        return;
    }
    if (error.kind() == HttpExceptionKind::ConnectionTimeout) {
        qInfo().noquote() << QStringLiteral("ConnectionTimeout for ") +
                                 requestAddressText(error.request());
        return;
    }
    try {
        const std::shared_ptr<ILogRepository> repository = log();
        if (!repository) {
            qWarning("HttpErrorLoggingInterceptor: no log to write to");
            return;
        }
        // make_exception_ptr() stores a copy, so the pointer stays valid after error is gone.
        repository->logError(buildHttpErrorBlock(error), std::make_exception_ptr(error),
                             error.stackTrace());
    } catch (const std::exception& failure) {
        qWarning("HttpErrorLoggingInterceptor: logging failed: %s", failure.what());
    } catch (...) {
        qWarning("HttpErrorLoggingInterceptor: logging failed");
    }
}

} // namespace orvanta
