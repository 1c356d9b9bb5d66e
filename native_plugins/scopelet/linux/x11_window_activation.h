#pragma once

#include <vector>

namespace orvanta {

class X11Connection;
struct X11WindowRecord;

// Brings windows to the front: through the window manager (_NET_ACTIVE_WINDOW) when there is
// one, by mapping, raising and focusing them when there is none.
class X11WindowActivation {
public:
    // Shows the window when it is hidden and makes it the active one.
    static void activate(X11Connection& x11, bool managed, const X11WindowRecord& window);

    // Brings a set of windows (front to back) forward, keeping their order among themselves;
    // the front-most gets the focus. Nothing that is hidden is shown.
    static void activateAll(X11Connection& x11, bool managed,
                            const std::vector<X11WindowRecord>& windows);
};

} // namespace orvanta
