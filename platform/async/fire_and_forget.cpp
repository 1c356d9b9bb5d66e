#include "platform/async/fire_and_forget.h"

#include "platform/async/stack_trace.h"

#include <QDebug>

namespace orvanta {

namespace {
UnhandledErrorHandler& handlerSlot()
{
    static UnhandledErrorHandler handler;
    return handler;
}

QCoro::Task<> guard(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportUnhandledError(std::current_exception());
    }
}
} // namespace

void setUnhandledErrorHandler(UnhandledErrorHandler handler)
{
    handlerSlot() = std::move(handler);
}

void reportUnhandledError(std::exception_ptr error)
{
    const QString stack = currentStackTrace();
    if (handlerSlot()) {
        try {
            handlerSlot()(error, stack);
            return;
        } catch (...) {
            // The handler could not log (no logger yet): no log can record it, only the console.
        }
    }
    qWarning().noquote() << "Unhandled error:" << describeException(error);
}

void fireAndForget(QCoro::Task<> task)
{
    (void)guard(std::move(task));
}

QString describeException(std::exception_ptr error)
{
    if (!error) {
        return QStringLiteral("null");
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (const QString& text) {
        return text;
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace orvanta
