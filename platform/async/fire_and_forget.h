#pragma once

#include <QCoroTask>

#include <exception>
#include <functional>

namespace orvanta {

// Every task that nobody awaits starts through here. QCoro keeps a task's exception until
// someone awaits it, so an unawaited failing task would fail silently; this awaits it and hands
// any failure to the guarded zone's handler ("Unhandled error").
void fireAndForget(QCoro::Task<> task);

// How many of the tasks started through fireAndForget have not ended yet (any thread).
int tasksStillRunning();

using UnhandledErrorHandler = std::function<void(std::exception_ptr error, const QString& stack)>;
void setUnhandledErrorHandler(UnhandledErrorHandler handler);
void reportUnhandledError(std::exception_ptr error);

// The text form of an exception, as logs and messages show it.
QString describeException(std::exception_ptr error);

} // namespace orvanta
