#include "linux/runner/generated_plugin_registrant.h"

#include "engine/plugin_registry.h"
#include "linux/runner/auto_updater/auto_updater_plugin.h"
#include "linux/runner/main_app_window.h"
#include "linux/runner/window_frame_plugin.h"
#include "native_plugins/lumacheck/linux/lumacheck_plugin.h"
#include "native_plugins/scopelet/linux/scopelet_plugin.h"
#include "outside_plugins/glyphwell/glyphwell_plugin.h"
#include "outside_plugins/grantly/grantly_plugin.h"

namespace orvanta {

namespace {
template <typename Register>
void registerPlugin(PluginRegistry* registry, const char* key, Register&& registerWith)
{
    // The registrar is released as soon as the plug-in has registered itself.
    std::unique_ptr<PluginRegistrar> registrar =
        registry->registrarForPlugin(QString::fromLatin1(key));
    registerWith(registrar.get());
}
} // namespace

void RegisterGeneratedPlugins(PluginRegistry* registry, MainAppWindow* window)
{
    // Rows whose service Qt gives App directly (cloud, file drop and dialogs, device and package
    // information, folders, preferences, SQLite, clipboard, share, URLs) or that have no meaning
    // on Linux (camera code scanner, engine context) are not registered.
    registerPlugin(registry, "AutoUpdaterPlugin", &AutoUpdaterPlugin::registerWithRegistrar);
    registerPlugin(registry, "WindowFramePlugin", [window](PluginRegistrar* registrar) {
        WindowFramePlugin::registerWithRegistrar(registrar, window);
    });
    registerPlugin(registry, "ScopeletPlugin", &ScopeletPlugin::registerWithRegistrar);
    registerPlugin(registry, "LumacheckPlugin", &LumacheckPlugin::registerWithRegistrar);
    registerPlugin(registry, "GrantlyPlugin", &GrantlyPlugin::registerWithRegistrar);
    registerPlugin(registry, "GlyphwellPlugin", &GlyphwellPlugin::registerWithRegistrar);
}

} // namespace orvanta
