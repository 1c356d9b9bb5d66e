#pragma once

#include <QImage>
#include <QRect>

namespace orvanta {

class X11Connection;
struct X11WindowRecord;

// Reads pixels from the X server.
class X11WindowCapture {
public:
    // The window's own pixels through Composite, also where other windows cover it. The window
    // is redirected for the time of the read and given settleMs to repaint what was hidden. A
    // null image when the server cannot give them (no Composite, window not viewable or gone).
    static QImage grabWindowContents(X11Connection& x11, const X11WindowRecord& window,
                                     int settleMs);

    // What the screen shows inside the area (root coordinates), clipped to the screen; a null
    // image when nothing of it is on the screen or the server gives no pixels.
    static QImage grabScreenArea(X11Connection& x11, const QRect& area);
};

} // namespace orvanta
