#pragma once

#include "engine/engine_export.h"

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace orvanta {

// What the engine hands to App when it starts it.
class ORVANTA_ENGINE_EXPORT AppHost {
public:
    virtual ~AppHost() = default;

    virtual QString versionName() const = 0;
    virtual QString buildNumber() const = 0;

    // Installs App's root view as the content of the engine's view.
    virtual void setRootView(QWidget* rootView) = 0;
    // Runs once, after the first frame of the root view has been drawn.
    virtual void addPostFrameCallback(std::function<void()> callback) = 0;
};

// Errors that escape a Qt event handler reach this hook (the executable's notify override).
using FrameworkErrorHook = std::function<void(std::exception_ptr error, const QString& stack)>;
ORVANTA_ENGINE_EXPORT void setFrameworkErrorHook(FrameworkErrorHook hook);
ORVANTA_ENGINE_EXPORT bool reportFrameworkError(std::exception_ptr error, const QString& stack);

} // namespace orvanta

// The one entry App exports; the engine resolves it by this name.
extern "C" {
using OrvantaAppMainFn = void (*)(orvanta::AppHost* host);
}
#define ORVANTA_APP_MAIN_SYMBOL "orvanta_app_main"
