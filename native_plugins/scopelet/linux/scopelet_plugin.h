#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_call.h"
#include "native_plugins/scopelet/linux/scopelet_export.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <optional>

namespace orvanta {

class PluginRegistrar;
class X11Connection;
class X11WindowList;

// Timings of the window capture.
struct ScopeletTimings {
    // How long the target gets to come to the front before its window is read.
    int activationPauseMs = 300;
    // How long a window gets to repaint its hidden parts once it is redirected.
    int redirectSettleMs = 30;
};

// The window capture plug-in on "orvanta/external_source_capture". An application is the set
// of top-level windows that share a WM_CLASS class, which is its id. Every call opens its own
// connection to the X server. A capture, with its pause while the target comes to the front,
// runs on a worker and answers later on the main thread; the other calls answer at once.
class SCOPELET_EXPORT ScopeletPlugin : public MethodCallDelegate {
public:
    static constexpr const char* kChannel = "orvanta/external_source_capture";

    // How a window's pixels are read: its own content through Composite (falling back to the
    // screen when the server cannot give it), or always what the screen shows.
    enum class CaptureSource { WindowContents, Screen };

    ScopeletPlugin();
    explicit ScopeletPlugin(ScopeletTimings timings,
                            CaptureSource source = CaptureSource::WindowContents);

    static void registerWithRegistrar(PluginRegistrar* registrar);

    void handleMethodCall(const MethodCall& call, const MethodResult& result) override;

private:
    bool hasScreenCapturePermission() const;
    void openScreenCaptureSettings();
    QVariantList listRunningApps();
    // What a capture ended with: PNG bytes, or an error code and message.
    struct CaptureOutcome {
        QByteArray png;
        QString errorCode;
        QString errorMessage;
    };
    void captureWindowPng(const QString& bundleId, const MethodResult& result);
    CaptureOutcome captureWindow(const QString& bundleId) const;
    void activateApp();
    static void bringHostToFront(X11Connection& x11, const X11WindowList& windows);

    std::optional<MethodChannel> m_channel;
    ScopeletTimings m_timings;
    CaptureSource m_source = CaptureSource::WindowContents;
};

} // namespace orvanta
