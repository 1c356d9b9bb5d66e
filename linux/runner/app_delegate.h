#pragma once

#include <QApplication>

namespace orvanta {

// The application object: ends the application when its last window closes, and routes errors
// that escape an event handler to the application logic's framework hook.
class AppDelegate : public QApplication {
    Q_OBJECT
public:
    AppDelegate(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
};

} // namespace orvanta
