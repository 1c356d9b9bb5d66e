/*
 * Ties plug-in delegates to channels for as long as the registry lives. A registrar passes a
 * delegate to the registry and installs a handler that forwards the channel's calls to it; the
 * registry's destructor removes those handlers. The registrar only borrows the registry, which
 * must outlive its use.
 */
#include "engine/plugin_registry.h"

#include <QDebug>

namespace orvanta {

PluginRegistrar::PluginRegistrar(PluginRegistry* registry, QString key)
    : m_registry(registry)
    , m_key(std::move(key))
{}

BinaryMessenger* PluginRegistrar::messenger() const
{
    return &BinaryMessenger::instance();
}

void PluginRegistrar::addMethodCallDelegate(std::shared_ptr<MethodCallDelegate> delegate,
                                            const MethodChannel& channel)
{
    // Pass a copy here, before the lambda below takes the pointer by move.
    m_registry->keepDelegate(delegate, channel.name());
    // The channel keeps its delegate alive too, so a call never reaches a destroyed plug-in.
    messenger()->setMethodCallHandler(
        channel.name(),
        [delegate = std::move(delegate)](const MethodCall& call, const MethodResult& result) {
            delegate->handleMethodCall(call, result);
        });
}

std::unique_ptr<PluginRegistrar> PluginRegistry::registrarForPlugin(const QString& key)
{
    if (m_requestedKeys.contains(key)) {
        // A repeated key is only warned about; it is recorded again and still gets a registrar.
        qWarning().noquote() << "Plug-in key requested twice:" << key;
    }
    m_requestedKeys.append(key);
    return std::make_unique<PluginRegistrar>(this, key);
}

PluginRegistry::~PluginRegistry()
{
    // The plug-ins go with their registry: their channels stop answering.
    for (const QString& channel : m_channels) {
        BinaryMessenger::instance().setMethodCallHandler(channel, {});
    }
}

void PluginRegistry::keepDelegate(std::shared_ptr<MethodCallDelegate> delegate,
                                  const QString& channel)
{
    m_channels.append(channel);
    m_delegates.push_back(std::move(delegate));
}

} // namespace orvanta
