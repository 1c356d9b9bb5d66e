#pragma once

namespace orvanta {

class PluginRegistry;
class MainAppWindow;

// Registers every plug-in, in a fixed order, each key requested once.
void RegisterGeneratedPlugins(PluginRegistry* registry, MainAppWindow* window);

} // namespace orvanta
