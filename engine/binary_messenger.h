#pragma once

#include "engine/engine_export.h"
#include "engine/method_call.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>

namespace orvanta {

// The one messenger of the process: channel names mapped to the handler that serves them.
// Both the executable (which registers the plug-ins) and App (which calls them) link this
// library, so they share this registry.
class ORVANTA_ENGINE_EXPORT BinaryMessenger {
public:
    static BinaryMessenger& instance();

    // Replaces the handler of a channel; an empty handler removes it.
    void setMethodCallHandler(const QString& channel, MethodCallHandler handler);
    bool hasHandler(const QString& channel) const;

    // Calls a method. Answers the handler's value; throws PlatformException for an error and
    // MissingPluginException when nobody serves the channel or the method is not implemented.
    QCoro::Task<QVariant> invokeMethod(QString channel, QString method, QVariant arguments = {});

    // Errors thrown by a handler go to this hook; when it answers true the error counts as
    // handled and the caller receives a PlatformException with the code "error".
    using DispatcherErrorHook = std::function<bool(std::exception_ptr)>;
    void setDispatcherErrorHook(DispatcherErrorHook hook);

private:
    BinaryMessenger() = default;
    QHash<QString, MethodCallHandler> m_handlers;
    DispatcherErrorHook m_dispatcherErrorHook;
};

// A named channel on the messenger.
class ORVANTA_ENGINE_EXPORT MethodChannel {
public:
    explicit MethodChannel(QString name, BinaryMessenger* messenger = &BinaryMessenger::instance());

    const QString& name() const { return m_name; }
    void setMethodCallHandler(MethodCallHandler handler);
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

private:
    QString m_name;
    BinaryMessenger* m_messenger = nullptr;
};

} // namespace orvanta
