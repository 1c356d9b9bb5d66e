#pragma once

#include "engine/method_call.h"

#include <QPointer>
#include <QWidget>

namespace orvanta {

class PluginRegistrar;

// Window chrome over "orvanta/window_frame": "setTitle" (text), "setMinimumSize" and "setSize"
// ({width, height}), "center", "show".
class WindowFramePlugin : public MethodCallDelegate {
public:
    static constexpr const char* kChannel = "orvanta/window_frame";

    explicit WindowFramePlugin(QWidget* window);
    static void registerWithRegistrar(PluginRegistrar* registrar, QWidget* window);

    void handleMethodCall(const MethodCall& call, const MethodResult& result) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace orvanta
