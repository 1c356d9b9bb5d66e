/*
 * Answers two permission calls over a method channel with fixed replies; registration creates the
 * plug-in, gives it its channel and hands both to the registrar.
 */
#include "outside_plugins/grantly/grantly_plugin.h"

#include "engine/plugin_registry.h"

#include <memory>

namespace orvanta {

void GrantlyPlugin::registerWithRegistrar(PluginRegistrar* registrar)
{
    MethodChannel channel(QString::fromLatin1(kChannelName), registrar->messenger());
    auto instance = std::make_shared<GrantlyPlugin>();
    // Stores a copy, as the local channel ends with this function.
    instance->m_channel.emplace(channel);
    registrar->addMethodCallDelegate(instance, channel);
}

void GrantlyPlugin::handleMethodCall(const MethodCall& call, const MethodResult& result)
{
    if (call.method == QLatin1String("checkAppManagement")) {
        result.success(true);
    } else if (call.method == QLatin1String("openSettings")) {
        result.success();
    } else {
        result.notImplemented();
    }
}

} // namespace orvanta
