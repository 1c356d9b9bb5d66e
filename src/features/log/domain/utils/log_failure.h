#pragma once

#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace orvanta {

// Awaits an operation and hands its value to finish (a mapping that may throw as well); any
// failure of the two is logged as an error under message, with the failure, and passed on.
template <typename T, typename Finish>
QCoro::Task<std::invoke_result_t<Finish, T>> logFailure(std::shared_ptr<ILogRepository> log,
                                                        QString message, QCoro::Task<T> operation,
                                                        Finish finish)
{
    std::exception_ptr failure;
    try {
        T value = co_await std::move(operation);
        co_return finish(std::move(value));
    } catch (...) {
        failure = std::current_exception();
    }
    log->logError(message, failure);
    std::rethrow_exception(failure);
}

template <typename T>
QCoro::Task<T> logFailure(std::shared_ptr<ILogRepository> log, QString message,
                          QCoro::Task<T> operation)
{
    return logFailure(std::move(log), std::move(message), std::move(operation),
                      [](T value) { return value; });
}

inline QCoro::Task<> logFailure(std::shared_ptr<ILogRepository> log, QString message,
                                QCoro::Task<> operation)
{
    std::exception_ptr failure;
    try {
        co_await std::move(operation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        log->logError(message, failure);
        std::rethrow_exception(failure);
    }
}

} // namespace orvanta
