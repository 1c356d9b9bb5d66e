#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace orvanta::testing {

// Keys and clicks sent through the X server (xdotool, which uses XTest), as a user's keyboard
// and mouse are: a key goes to the window the window manager activated and, in it, where the
// application put the keyboard; a click goes to what is under the pointer on the screen. Each
// call runs the event loop while the keys are sent, so the application sees them arrive one by
// one, and returns false when xdotool is missing, fails or does not finish within its limit.
class XServerInput {
public:
    // Asks the window manager to activate window's top-level window, as a click on its task bar
    // entry does, and waits until the application sees it active.
    static bool activate(QWidget* window, int timeoutMs);

    // Types text where the keyboard is, delayMs between two keys.
    static bool type(const QString& text, int delayMs);
    // Presses and releases the key of each X key name ("Tab", "Escape", "Return", "ctrl+a")
    // where the keyboard is, delayMs between two keys.
    static bool keys(const QStringList& names, int delayMs);
    static bool key(const QString& name, int times = 1, int delayMs = 60);

    // Clicks the left button at at (the centre when none) in widget's coordinates, with Ctrl held
    // down when withControl.
    static bool click(QWidget* widget, std::optional<QPoint> at = std::nullopt,
                      bool withControl = false);

private:
    static bool run(const QStringList& arguments, int timeoutMs);
};

} // namespace orvanta::testing
