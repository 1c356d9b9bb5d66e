#include "engine/plugin_registry.h"

#include <QDebug>

namespace orvanta {

PluginRegistrar::PluginRegistrar(PluginRegistry* registry, QString key)
    : m_registry(registry)
    , m_key(std::move(key))
{
}

BinaryMessenger* PluginRegistrar::messenger() const
{
    return &BinaryMessenger::instance();
}

void PluginRegistrar::addMethodCallDelegate(std::shared_ptr<MethodCallDelegate> delegate,
                                            const MethodChannel& channel)
{
    MethodCallDelegate* raw = delegate.get();
    m_registry->keepDelegate(std::move(delegate));
    messenger()->setMethodCallHandler(channel.name(),
                                      [raw](const MethodCall& call, const MethodResult& result) {
                                          raw->handleMethodCall(call, result);
                                      });
}

std::unique_ptr<PluginRegistrar> PluginRegistry::registrarForPlugin(const QString& key)
{
    if (m_requestedKeys.contains(key)) {
        qWarning().noquote() << "Plug-in key requested twice:" << key;
    }
    m_requestedKeys.append(key);
    return std::make_unique<PluginRegistrar>(this, key);
}

void PluginRegistry::keepDelegate(std::shared_ptr<MethodCallDelegate> delegate)
{
    m_delegates.push_back(std::move(delegate));
}

} // namespace orvanta
