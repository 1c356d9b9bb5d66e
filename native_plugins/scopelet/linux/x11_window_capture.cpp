/*
 * Reads a window's or a screen area's pixels from the X server and turns them into a QImage. A
 * window is redirected through Composite, given time to repaint, read through the pixmap the
 * server keeps for it, then released from the redirection; a screen area is clipped and read
 * straight from the root window. Both paths meet in readImage, which fetches the raw bytes, and
 * imageFromReply, which checks their layout and converts them. A step that fails yields a null
 * image, so callers need to test just the result.
 */
#include "native_plugins/scopelet/linux/x11_window_capture.h"

#include "native_plugins/scopelet/linux/x11_connection.h"
#include "native_plugins/scopelet/linux/x11_window_list.h"

#include <QtEndian>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include <xcb/composite.h>

namespace orvanta {

namespace {

// xcb hands out replies and errors as malloc'ed blocks that the caller must release with free, not
// delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// Blocks until the server has dealt with the request. The cookie must come from a _checked call;
// otherwise the error goes to the event queue and is not reported here.
bool requestSucceeded(xcb_connection_t* connection, xcb_void_cookie_t cookie)
{
    const Reply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    return error == nullptr;
}

// The server groups its visuals by depth, hence the nested walk. The result points into the
// connection's setup data and must not be freed. On null, imageFromReply assumes plain RGB masks.
const xcb_visualtype_t* findVisual(const xcb_screen_t* screen, xcb_visualid_t id)
{
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem > 0;
         xcb_depth_next(&depth)) {
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data);
             visual.rem > 0; xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id == id) {
                return visual.data;
            }
        }
    }
    return nullptr;
}

// Depth counts the meaningful bits, the format says how they are stored: depth 24 commonly takes
// 32 bits per pixel.
const xcb_format_t* findFormat(const xcb_setup_t* setup, uint8_t depth)
{
    for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup); format.rem > 0;
         xcb_format_next(&format)) {
        if (format.data->depth == depth) {
            return format.data;
        }
    }
    return nullptr;
}

// Pixel must be as wide as the stored pixel, or bytes of neighbouring pixels would be mixed.
// Padding at the end of a line is left as it is.
template <typename Pixel> void swapPixels(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<Pixel*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            line[x] = qbswap(line[x]);
        }
    }
}

// A Z-format image of the given depth and visual as a QImage of its own (the reply is freed
// by the caller). The true-colour layouts that X servers use are understood: 32 bits per pixel
// for depths 24 and 32 (RGB or BGR order), 16 bits per pixel for depth 16 (5-6-5).
QImage imageFromReply(X11Connection& x11, const xcb_get_image_reply_t* reply, int width, int height,
                      uint8_t depth, xcb_visualid_t visualId)
{
    const xcb_setup_t* setup = xcb_get_setup(x11.connection());
    const xcb_format_t* format = findFormat(setup, depth);
    if (format == nullptr || format->scanline_pad == 0) {
        return {};
    }
    const xcb_visualtype_t* visual = findVisual(x11.screen(), visualId);
    // The masks tell where each colour sits in a pixel. The defaults only suit 32-bit pixels: a
    // depth 16 image whose visual is not found fails the 5-6-5 test below and gives a null image.
    const uint32_t red = visual != nullptr ? visual->red_mask : 0xff0000u;
    const uint32_t green = visual != nullptr ? visual->green_mask : 0x00ff00u;
    const uint32_t blue = visual != nullptr ? visual->blue_mask : 0x0000ffu;

    QImage::Format imageFormat = QImage::Format_Invalid;
    bool swapRedBlue = false;
    if (format->bits_per_pixel == 32 && (depth == 24 || depth == 32)) {
        imageFormat = depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        if (red == 0x0000ffu && green == 0x00ff00u && blue == 0xff0000u) {
            swapRedBlue = true;
        } else if (red != 0xff0000u || green != 0x00ff00u || blue != 0x0000ffu) {
            return {};
        }
    } else if (format->bits_per_pixel == 16 && depth == 16 && red == 0xf800u && green == 0x07e0u &&
               blue == 0x001fu) {
        imageFormat = QImage::Format_RGB16;
    } else {
        return {};
    }

    // Lines are padded to a multiple of scanline_pad bits. For example, 5 pixels of 16 bits make
    // 80 bits, which a pad of 32 rounds up to 96, so the stride is 12 bytes.
    const qint64 lineBits = qint64(width) * format->bits_per_pixel;
    const qint64 stride =
        (lineBits + format->scanline_pad - 1) / format->scanline_pad * format->scanline_pad / 8;
    const int length = xcb_get_image_data_length(reply);
    // A reply shorter than stride times height would make QImage read past its end.
    if (width <= 0 || height <= 0 || length < stride * height) {
        return {};
    }
    const uint8_t* data = xcb_get_image_data(reply);
    // This QImage constructor only borrows the buffer, which goes away with the reply; copy()
    // gives the image its own memory.
    QImage image = QImage(data, width, height, int(stride), imageFormat).copy();
    if (image.isNull()) {
        return {};
    }
    // QImage reads these formats as integers in host byte order, so pixels from a server with the
    // other order are turned round first. The red and blue swap below relies on that.
    const bool serverLittleEndian = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    if (serverLittleEndian != (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)) {
        if (format->bits_per_pixel == 32) {
            swapPixels<quint32>(image);
        } else {
            swapPixels<quint16>(image);
        }
    }
    if (swapRedBlue) {
        image = std::move(image).rgbSwapped();
    }
    return image;
}

// Plane mask ~0u asks for the full depth. The casts follow the protocol's 16-bit fields, so the
// area must fit them. Errors are dropped: a refused request shows up as an empty reply.
QImage readImage(X11Connection& x11, xcb_drawable_t drawable, const QRect& area, uint8_t depth,
                 xcb_visualid_t visual)
{
    xcb_connection_t* connection = x11.connection();
    const Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(area.x()),
                      int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr));
    if (!reply) {
        return {};
    }
    return imageFromReply(x11, reply.get(), area.width(), area.height(), depth, visual);
}

} // namespace

QImage X11WindowCapture::grabWindowContents(X11Connection& x11, const X11WindowRecord& window,
                                            int settleMs)
{
    if (!x11.isOpen()) {
        return {};
    }
    xcb_connection_t* connection = x11.connection();
    // xcb caches this answer and owns it, so it is not wrapped in Reply.
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_composite_id);
    if (extension == nullptr || extension->present == 0) {
        return {};
    }
    // Naming a window's pixmap needs version 0.2.
    const Reply<xcb_composite_query_version_reply_t> version(xcb_composite_query_version_reply(
        connection, xcb_composite_query_version(connection, 0, 4), nullptr));
    // The server answers with the version it will speak: 0.1 is turned down, 0.2 and 1.0 pass.
    if (!version || (version->major_version == 0 && version->minor_version < 2)) {
        return {};
    }
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window.window), nullptr));
    // A window that is unmapped, or has an unmapped ancestor, has no pixmap that could be named.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        return {};
    }

    // Automatic redirection: the server keeps the window's whole content in a pixmap of its
    // own and goes on showing it as before. A compositing manager's redirection is left alone.
    if (!requestSucceeded(
            connection, xcb_composite_redirect_window_checked(connection, window.window,
                                                              XCB_COMPOSITE_REDIRECT_AUTOMATIC))) {
        return {};
    }
    x11.sync();
    if (settleMs > 0) {
        // The parts that were hidden are exposed now; give their owner a moment to paint them.
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    }

    QImage image;
    // The id is only reserved on the client side; it stands for a pixmap once the naming request
    // succeeds, which is why it is freed inside that branch alone.
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    if (requestSucceeded(connection, xcb_composite_name_window_pixmap_checked(
                                         connection, window.window, pixmap))) {
        const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(
            connection, xcb_get_geometry(connection, window.window), nullptr));
        if (geometry) {
            // The pixmap holds the border too; the window's inside starts after it.
            const QRect inside(geometry->border_width, geometry->border_width, geometry->width,
                               geometry->height);
            image = readImage(x11, pixmap, inside, geometry->depth, attributes->visual);
        }
        xcb_free_pixmap(connection, pixmap);
    }
    // Nothing returns between the redirection and this point, so it is also undone after a failed
    // read. No reply is awaited here, hence the flush.
    xcb_composite_unredirect_window(connection, window.window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(connection);
    return image;
}

QImage X11WindowCapture::grabScreenArea(X11Connection& x11, const QRect& area)
{
    if (!x11.isOpen()) {
        return {};
    }
    const xcb_screen_t* screen = x11.screen();
    // The server refuses to read root pixels outside the screen, so the area is cut first. On a
    // 1920 by 1080 screen, 100 by 50 at (-10, 20) becomes 90 by 50 at (0, 20), and the image is
    // smaller than the area asked for.
    const QRect visible = area & QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    if (visible.isEmpty()) {
        return {};
    }
    return readImage(x11, x11.root(), visible, screen->root_depth, screen->root_visual);
}

} // namespace orvanta
