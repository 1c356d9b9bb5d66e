#pragma once

#include "platform/http/http_client.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <functional>
#include <memory>

namespace orvanta {

// On the camera gateway's client: writes every failed request, time-outs included, as an HTTP
// error block to the "gatewayLog" log, except requests whose address ends with "/gateway/info".
// The "skipErrorLog" flag has no effect here.
class GatewayHttpErrorLoggingInterceptor : public HttpInterceptor {
public:
    using LogProvider = std::function<std::shared_ptr<ILogRepository>()>;

    explicit GatewayHttpErrorLoggingInterceptor(std::shared_ptr<ILogRepository> log);
    explicit GatewayHttpErrorLoggingInterceptor(LogProvider provider);

    void onError(const HttpException& error) override;

private:
    std::shared_ptr<ILogRepository> log();

    std::shared_ptr<ILogRepository> m_log;
    LogProvider m_provider;
};

} // namespace orvanta
