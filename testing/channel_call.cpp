/*
 * Runs one method call as a coroutine, turns its result or either of two exceptions into a plain
 * outcome, and blocks the caller until it is there.
 */
#include "testing/channel_call.h"

#include "engine/binary_messenger.h"
#include "engine/platform_exception.h"
#include "platform/async/wait_for.h"

namespace orvanta::testing {

namespace {
// Takes its parameters by value: the coroutine keeps its own copies across the suspension. Other
// exceptions than the two caught here pass on to the caller.
QCoro::Task<ChannelOutcome> callTask(QString channel, QString method, QVariant arguments)
{
    ChannelOutcome outcome;
    try {
        outcome.value = co_await MethodChannel(channel).invokeMethod(method, arguments);
        outcome.kind = QStringLiteral("value");
    } catch (const PlatformException& e) {
        outcome.kind = QStringLiteral("platform");
        outcome.code = e.code();
        outcome.message = e.message();
        outcome.details = e.details();
    } catch (const MissingPluginException&) {
        outcome.kind = QStringLiteral("missing");
    }
    co_return outcome;
}
} // namespace

ChannelOutcome callChannel(const QString& channel, const QString& method, const QVariant& arguments)
{
    return orvanta::waitFor(callTask(channel, method, arguments));
}

} // namespace orvanta::testing
