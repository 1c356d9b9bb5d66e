/*
 * Opens a connection to the X server for a test and lets it put up windows, rewrite their
 * properties and read back stacking, focus and activation requests. Drawing goes through one path:
 * a picture becomes a server-side pixmap, the pixmap becomes a window background, and the server
 * paints it by itself. Requests are mostly only queued; sync() or a call that reads a reply pushes
 * them out and waits. Check isOpen() first, since the calls that need the root window dereference
 * the screen without testing it.
 */
#pragma once

// The test's own connection to the X server: raw windows whose content the server paints from
// a background pixmap (so their pixels are right even while the test is blocked in a call),
// their properties, the stacking and the activation requests sent to the root.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>

#include <cstdlib>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

namespace orvanta::testing {

// XCB hands out replies allocated with malloc, so they must go back through free() and not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// The test's own connection to the X server: it makes windows and watches the stacking.
class TestDisplay {
public:
    // xcb_connect returns a connection object even on failure, so the error state is what has to
    // be tested. A failed connection leaves m_screen null, which is what isOpen() reports. The
    // first screen of the setup is used.
    TestDisplay()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection) == 0) {
            m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        }
    }
    ~TestDisplay() { xcb_disconnect(m_connection); }
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    bool isOpen() const { return m_screen != nullptr; }
    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_screen->root; }

    // Costs a round trip on each call, as nothing is cached. The 0 lets the server create an atom
    // that does not exist yet; the result is NONE only when no reply comes.
    xcb_atom_t atom(const char* name) const
    {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(qstrlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // A window whose background pixmap holds the picture. An empty wmClass sets no WM_CLASS.
    xcb_window_t createWindow(xcb_window_t parent, const QRect& geometry, const QImage& picture,
                              const QByteArray& wmClass, const QByteArray& title,
                              bool overrideRedirect = false)
    {
        // The window is created unmapped, so map() has to follow before it shows.
        const xcb_pixmap_t pixmap = makePixmap(picture);

        const xcb_window_t window = xcb_generate_id(m_connection);
        // The values must stand in the order of their mask bits: background pixmap first,
        // override-redirect second.
        const uint32_t values[] = {pixmap, overrideRedirect ? 1u : 0u};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, parent, int16_t(geometry.x()),
                          int16_t(geometry.y()), uint16_t(geometry.width()),
                          uint16_t(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          m_screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT,
                          values);
        // The server keeps the pixmap alive while the window uses it as background, so the id can
        // be released at once.
        xcb_free_pixmap(m_connection, pixmap);
        if (!wmClass.isEmpty()) {
            // WM_CLASS is two strings, each ended by a zero byte: instance, then class. Both get
            // the same text here, so "abc" is sent as 8 bytes.
            const QByteArray value = wmClass + '\0' + wmClass + '\0';
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                                XCB_ATOM_STRING, 8, uint32_t(value.size()), value.constData());
        }
        if (!title.isEmpty()) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"),
                                atom("UTF8_STRING"), 8, uint32_t(title.size()), title.constData());
        }
        return window;
    }

    // Shows another picture in the window (its size stays).
    void setPicture(xcb_window_t window, const QImage& picture)
    {
        const xcb_pixmap_t pixmap = makePixmap(picture);
        xcb_change_window_attributes(m_connection, window, XCB_CW_BACK_PIXMAP, &pixmap);
        xcb_free_pixmap(m_connection, pixmap);
        // A new background does not repaint what is already on screen. Clearing does, and a width
        // and height of 0 reach to the window's far edges.
        xcb_clear_area(m_connection, 0, window, 0, 0, 0, 0);
        sync();
    }

    void setAtomProperty(xcb_window_t window, const char* property, const char* value)
    {
        const xcb_atom_t atomValue = atom(value);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom(property),
                            XCB_ATOM_ATOM, 32, 1, &atomValue);
    }

    // Keeps the order of the vector. The length counts 32-bit items, not bytes, and an empty
    // vector leaves a property that exists without entries, unlike deleteRootProperty().
    void setWindowList(const char* property, const std::vector<xcb_window_t>& windows)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, root(), atom(property),
                            XCB_ATOM_WINDOW, 32, uint32_t(windows.size()), windows.data());
    }

    void deleteRootProperty(const char* property)
    {
        xcb_delete_property(m_connection, root(), atom(property));
    }

    void map(xcb_window_t window) { xcb_map_window(m_connection, window); }

    // Without a sibling in the request, the window goes above its siblings. The request is only
    // queued until something flushes the connection.
    void raise(xcb_window_t window)
    {
        const uint32_t mode = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    }

    // Waits until the server has handled everything sent so far.
    void sync() const
    {
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // Position among the root's children, bottom first; -1 when it is not one.
    int stackIndex(xcb_window_t window) const
    {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, root()), nullptr));
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (children[i] == window) {
                return i;
            }
        }
        return -1;
    }

    xcb_window_t inputFocus() const
    {
        const Reply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        return reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    }

    QByteArray wmClassOf(xcb_window_t window) const
    {
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
            nullptr));
        if (!reply) {
            return {};
        }
        const QList<QByteArray> parts =
            QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       xcb_get_property_value_length(reply.get()))
                .split('\0');
        // "abc\0Def\0" splits into "abc", "Def" and an empty part, so index 1 is the class. A
        // missing property gives one empty part and thus an empty result.
        return parts.size() > 1 ? parts.at(1) : QByteArray();
    }

    // The windows that the _NET_ACTIVE_WINDOW requests sent to the root asked for, in order.
    std::vector<xcb_window_t> takeActivationRequests()
    {
        // The round trip brings in events the server sent before its reply, so the polling below
        // finds them without blocking.
        sync();
        const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
        std::vector<xcb_window_t> requested;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            // The top bit marks events sent by another client, as these messages are, and must be
            // masked off before comparing.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == active && message->format == 32 &&
                    message->data.data32[0] == 2) {
                    requested.push_back(message->window);
                }
            }
            // Events that do not match are dropped too, so the queue is empty for the next call.
            std::free(event);
        }
        return requested;
    }

    void watchRoot(bool on)
    {
        const uint32_t mask = on ? uint32_t(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY) : 0u;
        xcb_change_window_attributes(m_connection, root(), XCB_CW_EVENT_MASK, &mask);
        sync();
        // Drains what arrived before or during the switch, so the next call reports only later
        // requests.
        takeActivationRequests();
    }

private:
    // A pixmap of the picture, sent in bands of rows that each fit in one request.
    xcb_pixmap_t makePixmap(const QImage& picture)
    {
        const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
        const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
        xcb_create_pixmap(m_connection, m_screen->root_depth, pixmap, m_screen->root,
                          uint16_t(pixels.width()), uint16_t(pixels.height()));
        const xcb_gcontext_t gc = xcb_generate_id(m_connection);
        xcb_create_gc(m_connection, gc, pixmap, 0, nullptr);
        // RGB32 takes 4 bytes per pixel: a picture 200 wide has 800 bytes per line, so 81 rows per
        // band, and 200 rows go out as 81, 81 and 38. The inner qMax avoids dividing by zero, the
        // outer one keeps the loop moving when a line exceeds 65536 bytes.
        const int rowsPerBand = qMax(1, 65536 / qMax(1, int(pixels.bytesPerLine())));
        for (int top = 0; top < pixels.height(); top += rowsPerBand) {
            const int rows = qMin(rowsPerBand, pixels.height() - top);
            xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc,
                          uint16_t(pixels.width()), uint16_t(rows), 0, int16_t(top), 0,
                          m_screen->root_depth, uint32_t(pixels.bytesPerLine() * rows),
                          pixels.constScanLine(top));
        }
        xcb_free_gc(m_connection, gc);
        return pixmap;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
};

} // namespace orvanta::testing
