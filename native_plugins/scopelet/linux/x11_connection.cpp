#include "native_plugins/scopelet/linux/x11_connection.h"

#include <cstdlib>

namespace orvanta {

namespace {
xcb_screen_t* screenOfNumber(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int index = 0; it.rem > 0; ++index, xcb_screen_next(&it)) {
        if (index == number) {
            return it.data;
        }
    }
    return nullptr;
}
} // namespace

X11Connection::X11Connection()
{
    // Without $DISPLAY (a Wayland session without X, a headless run) there is nothing to talk
    // to; xcb_connect would answer an error connection anyway.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return;
    }
    m_connection = xcb_connect(display, &m_screenNumber);
    if (xcb_connection_has_error(m_connection) != 0) {
        return;
    }
    m_screen = screenOfNumber(m_connection, m_screenNumber);
    if (m_screen == nullptr) {
        return;
    }
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(m_connection, &m_ewmh);
    // On failure the replies call wipe the structure themselves.
    m_ewmhReady = xcb_ewmh_init_atoms_replies(&m_ewmh, cookies, nullptr) != 0;
}

X11Connection::~X11Connection()
{
    if (m_ewmhReady) {
        xcb_ewmh_connection_wipe(&m_ewmh);
    }
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
    }
}

void X11Connection::sync() const
{
    if (m_connection == nullptr) {
        return;
    }
    free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

bool X11Connection::displayAvailable()
{
    const X11Connection probe;
    return probe.isOpen();
}

} // namespace orvanta
