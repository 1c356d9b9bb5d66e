/*
 * Routes a method call to the handler registered for its channel and turns the handler's answer
 * into a coroutine result. invokeMethod normalizes the arguments, finds the handler, runs it with
 * a MethodResult and then reads the ReplyState both sides share. A handler may answer during the
 * call or later, and only a later answer suspends the coroutine. MethodChannel binds a channel
 * name to a messenger and forwards to it.
 */
#include "engine/binary_messenger.h"

#include "engine/method_codec.h"
#include "engine/platform_exception.h"
#include "engine/reply_state.h"

#include <QCoroSignal>

#include <memory>

namespace orvanta {

BinaryMessenger& BinaryMessenger::instance()
{
    static BinaryMessenger messenger;
    return messenger;
}

void BinaryMessenger::setMethodCallHandler(const QString& channel, MethodCallHandler handler)
{
    if (handler) {
        m_handlers.insert(channel, std::move(handler));
    } else {
        m_handlers.remove(channel);
    }
}

bool BinaryMessenger::hasHandler(const QString& channel) const
{
    return m_handlers.contains(channel);
}

void BinaryMessenger::setDispatcherErrorHook(DispatcherErrorHook hook)
{
    m_dispatcherErrorHook = std::move(hook);
}

QCoro::Task<QVariant> BinaryMessenger::invokeMethod(QString channel, QString method,
                                                    QVariant arguments)
{
    const QVariant normalizedArguments = MethodCodec::normalize(arguments);
    const auto handler = m_handlers.constFind(channel);
    if (handler == m_handlers.constEnd()) {
        // Thrown inside the coroutine, so the caller meets it when it awaits the task.
        throw MissingPluginException(QStringLiteral("No implementation found for method %1 on "
                                                    "channel %2")
                                         .arg(method, channel));
    }
    auto state = std::make_shared<ReplyState>(channel, method);
    {
        // This scope drops the local result before the kind is checked: if the handler kept no
        // copy, the call has already failed with "no_reply" by then.
        MethodResult result(state);
        // Copy the handler: it may replace itself while it runs.
        const MethodCallHandler call = handler.value();
        try {
            call(MethodCall{method, normalizedArguments}, result);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            const bool handled = m_dispatcherErrorHook && m_dispatcherErrorHook(error);
            if (!handled) {
                throw;
            }
            QString text = QStringLiteral("Handler failed");
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                text = QString::fromUtf8(e.what());
            } catch (...) {
            }
            // If the handler answered before it threw, that first answer stands and this one is
            // only logged.
            result.error(QStringLiteral("error"), text);
        }
    }
    // An answer given during the call has already emitted finished; waiting for the signal then
    // would never end.
    if (state->kind == ReplyState::Kind::Pending) {
        co_await qCoro(state.get(), &ReplyState::finished);
    }
    switch (state->kind) {
    case ReplyState::Kind::Success:
        co_return state->value;
    case ReplyState::Kind::Error:
        throw PlatformException(state->errorCode, state->errorMessage, state->errorDetails);
    case ReplyState::Kind::NotImplemented:
    case ReplyState::Kind::Pending:
        break;
    }
    throw MissingPluginException(
        QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel));
}

MethodChannel::MethodChannel(QString name, BinaryMessenger* messenger)
    : m_name(std::move(name))
    , m_messenger(messenger)
{}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    m_messenger->setMethodCallHandler(m_name, std::move(handler));
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    return m_messenger->invokeMethod(m_name, std::move(method), std::move(arguments));
}

} // namespace orvanta
