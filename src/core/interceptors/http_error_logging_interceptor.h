#pragma once

#include "platform/http/http_client.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <functional>
#include <memory>

namespace orvanta {

// On the general HTTP client: writes every failed request as an HTTP error block to the default
// log at the error level. A request whose extra value "skipErrorLog" is true leaves no trace; a
// connection time-out prints only "ConnectionTimeout for " and the address to the console.
// Requests and answers pass unchanged; a failure of the logging never reaches the caller.
class HttpErrorLoggingInterceptor : public HttpInterceptor {
public:
    using LogProvider = std::function<std::shared_ptr<ILogRepository>()>;

    explicit HttpErrorLoggingInterceptor(std::shared_ptr<ILogRepository> log);
    // The log is looked up at the first failure (for clients built before it is registered).
    explicit HttpErrorLoggingInterceptor(LogProvider provider);

    void onError(const HttpException& error) override;

private:
    std::shared_ptr<ILogRepository> log();

    std::shared_ptr<ILogRepository> m_log;
    LogProvider m_provider;
};

} // namespace orvanta
