/*
 * Opens the two log repositories and registers them, along with the use cases for opening logs.
 * Unlike the lazy use cases, the repositories are created and awaited during this step, so they
 * are ready when later steps start. An exception from either creation leaves through the await and
 * stops init().
 */
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/log/data/cloud_log_sender.h"
#include "src/features/log/data/repositories/log_repository_impl.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/log/domain/usecases/open_latest_log_file_use_case.h"
#include "src/features/log/domain/usecases/open_logs_folder_use_case.h"

namespace orvanta {

QCoro::Task<> initFeatureLog()
{
    sl().registerLazySingleton<OpenLogsFolderUseCase>(
        []() { return std::make_shared<OpenLogsFolderUseCase>(sl().get<ILogRepository>()); });
    sl().registerLazySingleton<OpenLatestLogFileUseCase>(
        []() { return std::make_shared<OpenLatestLogFileUseCase>(sl().get<ILogRepository>()); });

    // Errors and exceptions of both instances also go to the cloud log.
    const auto cloudSender = std::make_shared<CloudLogSender>();
    // Typed as the interface so that registerSingleton files it under ILogRepository. Unnamed, it
    // is what a plain get<ILogRepository>() returns.
    const std::shared_ptr<ILogRepository> mainLog =
        co_await LogRepositoryImpl::create(QStringLiteral("main.log"), cloudSender);
    sl().registerSingleton<ILogRepository>(mainLog);

    const std::shared_ptr<ILogRepository> gatewayLog =
        co_await LogRepositoryImpl::create(QStringLiteral("gateway.log"), cloudSender);
    // The name keeps this entry apart; without it, the gateway log would replace the main log
    // under the same key.
    sl().registerSingleton<ILogRepository>(gatewayLog, QStringLiteral("gatewayLog"));
}

} // namespace orvanta
