#pragma once

#include "platform/async/fire_and_forget.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvanta {

// A task that did not complete within its time limit.
class TaskTimeoutException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Tells the waiter of withTimeout that the task has ended.
class TaskRelay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void finished(bool ended);
};

namespace detail {
template <typename T> struct TimedTaskState {
    std::unique_ptr<TaskRelay> relay = std::make_unique<TaskRelay>();
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<> runTimedTask(QCoro::Task<T> task, std::shared_ptr<TimedTaskState<T>> state)
{
    try {
        state->value.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    Q_EMIT state->relay->finished(true);
}
} // namespace detail

// Awaits task for at most timeoutMs: its value or failure, or TaskTimeoutException with
// timeoutMessage once the limit has passed. The task itself goes on to its end unobserved.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, int timeoutMs, QString timeoutMessage)
{
    auto state = std::make_shared<detail::TimedTaskState<T>>();
    fireAndForget(detail::runTimedTask<T>(std::move(task), state));
    if (!state->done) {
        const auto ended = co_await qCoro(state->relay.get(), &TaskRelay::finished,
                                          std::chrono::milliseconds(timeoutMs));
        if (!ended.has_value() && !state->done) {
            throw TaskTimeoutException(timeoutMessage.toStdString());
        }
    }
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    co_return std::move(*state->value);
}

} // namespace orvanta
