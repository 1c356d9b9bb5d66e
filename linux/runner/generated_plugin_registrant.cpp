#include "linux/runner/generated_plugin_registrant.h"

#include "engine/plugin_registry.h"
#include "linux/runner/main_app_window.h"
#include "linux/runner/window_frame_plugin.h"

namespace orvanta {

void RegisterGeneratedPlugins(PluginRegistry* registry, MainAppWindow* window)
{
    // Rows whose service Qt gives App directly (cloud, files, dialogs, folders, preferences,
    // SQLite, clipboard, URLs) or that mean nothing here are not registered.
    WindowFramePlugin::registerWithRegistrar(
        registry->registrarForPlugin(QStringLiteral("WindowFramePlugin")).get(), window);
}

} // namespace orvanta
