#pragma once

#include <QCoroTask>

namespace orvanta {

class AppHost;

// The entry of the application logic: runs the start-up inside the guarded zone.
void main(AppHost* host);

// The start-up steps, each awaited in turn.
QCoro::Task<> runStartUp(AppHost* host);
QCoro::Task<> setupLocalization();
QCoro::Task<> setupFirebase();
QCoro::Task<> setupAutoUpdater();
void configureDesktopWindow(AppHost* host);

// The fixed sentence of the UI framework's error hook.
inline constexpr const char* kFrameworkErrorMessage =
    "The UI framework reported an unhandled error.";

} // namespace orvanta
