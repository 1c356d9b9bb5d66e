#pragma once

#include "platform/http/http_client.h"
#include "src/core/utils/repeated_failure.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QHash>

#include <functional>
#include <memory>

namespace orvanta {

// On the camera gateway's client: writes every failed request, time-outs included, as an HTTP
// error block to the "gatewayLog" log, except requests whose address ends with "/gateway/info".
// The "skipErrorLog" flag has no effect here. A request that fails the same way again and again
// (the camera sync asks every second) is written once; once it is answered, one info line says
// after how many failures.
class GatewayHttpErrorLoggingInterceptor : public HttpInterceptor {
public:
    using LogProvider = std::function<std::shared_ptr<ILogRepository>()>;

    explicit GatewayHttpErrorLoggingInterceptor(std::shared_ptr<ILogRepository> log);
    explicit GatewayHttpErrorLoggingInterceptor(LogProvider provider);

    void onResponse(const HttpResponse& response) override;
    void onError(const HttpException& error) override;

private:
    std::shared_ptr<ILogRepository> log();

    std::shared_ptr<ILogRepository> m_log;
    LogProvider m_provider;
    // Failing requests by method and address.
    QHash<QString, RepeatedFailure> m_failing;
};

} // namespace orvanta
