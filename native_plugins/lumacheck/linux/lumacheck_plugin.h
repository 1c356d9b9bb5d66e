#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_call.h"
#include "native_plugins/lumacheck/linux/lumacheck_export.h"

#include <memory>
#include <optional>

class QThreadPool;

namespace orvanta {

class PluginRegistrar;

// Serves "orvanta/image_analysis": "analyzeImage" measures how dark, how bright and how
// uniform one picture file is. Arguments are checked at once; the picture is decoded and
// measured on a worker of the plug-in's own pool, as many at once as there are cores, and the
// answer comes later, on the main thread.
class LUMACHECK_EXPORT LumacheckPlugin : public MethodCallDelegate {
public:
    static constexpr const char* kChannelName = "orvanta/image_analysis";

    LumacheckPlugin();
    ~LumacheckPlugin() override;

    static void registerWithRegistrar(PluginRegistrar* registrar);

    void handleMethodCall(const MethodCall& call, const MethodResult& result) override;

private:
    std::optional<MethodChannel> m_channel;
    // Not Qt's shared pool, which the window capture uses. Waits for running analyses when the
    // plug-in goes away.
    std::unique_ptr<QThreadPool> m_pool;
};

} // namespace orvanta
