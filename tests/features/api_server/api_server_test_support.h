#pragma once

#include "platform/async/fire_and_forget.h"
#include "platform/http/http_client.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/device_id_service.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/data/datasources/api_server_remote_data_source_impl.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace orvanta::testing {

// Runs a task to its end on a nested event loop and hands back its failure, or null. (A plain
// QCoro::waitFor never returns when the task fails.)
template <typename T> std::exception_ptr failureOf(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    QCoro::waitFor([](QCoro::Task<T> running, std::exception_ptr* out) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
            *out = std::current_exception();
        }
    }(std::move(task), &failure));
    return failure;
}

// Runs a task to its end and answers its value; its failure is thrown again here.
template <typename T> T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr failure;
    QCoro::waitFor([](QCoro::Task<T> running, std::optional<T>* result,
                      std::exception_ptr* out) -> QCoro::Task<> {
        try {
            result->emplace(co_await std::move(running));
        } catch (...) {
            *out = std::current_exception();
        }
    }(std::move(task), &value, &failure));
    if (failure) {
        std::rethrow_exception(failure);
    }
    return std::move(*value);
}

inline void awaitTask(QCoro::Task<> task)
{
    const std::exception_ptr failure = failureOf(std::move(task));
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// A client with the time-outs of the application's general HTTP client.
inline std::shared_ptr<HttpClient> makeGeneralTestClient()
{
    HttpClientOptions options;
    options.connectTimeoutMs = 2000;
    options.sendTimeoutMs = 6000;
    options.receiveTimeoutMs = 6000;
    return std::make_shared<HttpClient>(options);
}

// A fresh server address (none set) in the service locator, and a REST client that reads it.
// Objects built earlier keep theirs.
inline void registerFreshServerAddress()
{
    sl().registerLazySingleton<ApiServerConfig>(
        []() { return std::make_shared<ApiServerConfig>(); });
    sl().registerLazySingleton<IApiServerRemoteDataSource>([]() {
        return std::make_shared<ApiServerRemoteDataSourceImpl>(
            sl().get<HttpClient>(), sl().get<ApiServerConfig>(), sl().get<ILogRepository>(),
            sl().get<DeviceIdService>());
    });
}

} // namespace orvanta::testing
