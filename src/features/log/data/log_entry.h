#pragma once

#include <QDateTime>
#include <QString>

#include <exception>

namespace orvanta {

enum class LogLevel { Trace, Debug, Info, Warning, Error, Fatal };

// One logging call as the logger sees it. stackTrace is the trace handed in by the caller
// (empty when none was given); callStack is the stack of the logging call itself, used when no
// trace was given.
struct LogEntry {
    LogLevel level = LogLevel::Info;
    QString message;
    std::exception_ptr error;
    QString stackTrace;
    QString callStack;
    QDateTime time;
};

} // namespace orvanta
