#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace orvanta {

// One connection to the X server that $DISPLAY names, with the EWMH atoms interned. The
// connection closes when the object goes; every plug-in call opens its own.
class X11Connection {
public:
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // True when the server accepted the connection and the atoms are known.
    bool isOpen() const { return m_ewmhReady; }

    xcb_connection_t* connection() const { return m_connection; }
    xcb_ewmh_connection_t* ewmh() { return &m_ewmh; }
    int screenNumber() const { return m_screenNumber; }
    xcb_screen_t* screen() const { return m_screen; }
    xcb_window_t root() const
    {
        return m_screen != nullptr ? m_screen->root : xcb_window_t(XCB_WINDOW_NONE);
    }

    // Returns once the server has handled every request sent so far.
    void sync() const;

    // Whether an X server answers on $DISPLAY.
    static bool displayAvailable();

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_ewmh_connection_t m_ewmh{};
    bool m_ewmhReady = false;
    int m_screenNumber = 0;
    xcb_screen_t* m_screen = nullptr;
};

} // namespace orvanta
