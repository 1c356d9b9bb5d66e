#pragma once

#include <QRect>
#include <QString>

#include <optional>
#include <vector>

#include <xcb/xcb.h>

namespace orvanta {

class X11Connection;

// One application window on the X server.
struct X11WindowRecord {
    // The client window, the one that carries WM_CLASS.
    xcb_window_t window = XCB_WINDOW_NONE;
    // Its ancestor among the root's children (a frame, or the window itself): what is restacked.
    xcb_window_t topLevel = XCB_WINDOW_NONE;
    // WM_CLASS: the instance part and the class part; the class names the application.
    QString instanceName;
    QString className;
    // _NET_WM_NAME, else WM_NAME; empty when the window has neither.
    QString title;
    // Mapped with every ancestor mapped (map state Viewable).
    bool viewable = false;
    // An application window: no window type, or the normal or dialog type (not a dock, desktop,
    // menu, tooltip, notification, ...).
    bool normalLayer = true;
    // Created by this process (_NET_WM_PID and WM_CLIENT_MACHINE).
    bool ownProcess = false;
    // The window's inside in root coordinates; none when the server could not measure it.
    std::optional<QRect> bounds;

    bool operator==(const X11WindowRecord&) const = default;
};

// The application windows of the screen, front to back. With a window manager they are its
// managed clients (_NET_CLIENT_LIST); without one, the viewable children of the root that have
// a WM_CLASS, looking one level down into frames.
class X11WindowList {
public:
    static X11WindowList read(X11Connection& x11);

    bool managed() const { return m_managed; }
    const std::vector<X11WindowRecord>& windows() const { return m_windows; }

    // The window that stands for an application: its front-most viewable application window,
    // else its largest application window.
    std::optional<X11WindowRecord> findWindow(const QString& className) const;

    // This process's viewable application windows, front to back.
    std::vector<X11WindowRecord> ownWindows() const;

private:
    bool m_managed = false;
    std::vector<X11WindowRecord> m_windows;
};

} // namespace orvanta
