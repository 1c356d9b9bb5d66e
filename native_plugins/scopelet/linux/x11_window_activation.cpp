#include "native_plugins/scopelet/linux/x11_window_activation.h"

#include "native_plugins/scopelet/linux/x11_connection.h"
#include "native_plugins/scopelet/linux/x11_window_list.h"

namespace orvanta {

namespace {
void raise(xcb_connection_t* connection, const X11WindowRecord& window)
{
    const uint32_t stackMode = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection, window.topLevel, XCB_CONFIG_WINDOW_STACK_MODE, &stackMode);
}

void focus(xcb_connection_t* connection, const X11WindowRecord& window)
{
    // A window that is not viewable cannot take the focus; the server's error is dropped.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window.window, XCB_CURRENT_TIME);
}

void requestActive(X11Connection& x11, const X11WindowRecord& window)
{
    // Source "other" (a pager, a direct user action): window managers follow it even where
    // they keep applications from taking the focus.
    xcb_ewmh_request_change_active_window(x11.ewmh(), x11.screenNumber(), window.window,
                                          XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME,
                                          XCB_WINDOW_NONE);
}
} // namespace

void X11WindowActivation::activate(X11Connection& x11, bool managed, const X11WindowRecord& window)
{
    if (!x11.isOpen()) {
        return;
    }
    xcb_connection_t* connection = x11.connection();
    if (managed) {
        // The window manager also restores a minimised window it is asked to activate.
        requestActive(x11, window);
    } else {
        if (window.topLevel != window.window) {
            xcb_map_window(connection, window.topLevel);
        }
        xcb_map_window(connection, window.window);
        raise(connection, window);
        focus(connection, window);
    }
    xcb_flush(connection);
}

void X11WindowActivation::activateAll(X11Connection& x11, bool managed,
                                      const std::vector<X11WindowRecord>& windows)
{
    if (!x11.isOpen() || windows.empty()) {
        return;
    }
    xcb_connection_t* connection = x11.connection();
    if (managed) {
        requestActive(x11, windows.front());
    } else {
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            raise(connection, *it);
        }
        focus(connection, windows.front());
    }
    xcb_flush(connection);
}

} // namespace orvanta
