#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_call.h"
#include "outside_plugins/grantly/grantly_export.h"

#include <optional>

namespace orvanta {

class PluginRegistrar;

// Serves "com.orvanta.app/permissions". Linux has no app-management permission: the check
// always answers granted and there is no settings pane to open.
class GRANTLY_EXPORT GrantlyPlugin : public MethodCallDelegate {
public:
    static constexpr const char* kChannelName = "com.orvanta.app/permissions";

    static void registerWithRegistrar(PluginRegistrar* registrar);

    void handleMethodCall(const MethodCall& call, const MethodResult& result) override;

private:
    std::optional<MethodChannel> m_channel;
};

} // namespace orvanta
