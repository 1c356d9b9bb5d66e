/*
 * Picks a spot below the anchor, flips it above only when the menu fits there and not below, then
 * clamps both axes to the window.
 */
#include "platform/widgets/menu_placement.h"

#include <QWidget>

#include <algorithm>

namespace orvanta {

QPoint menuPositionUnder(const QWidget* anchor, QSize menuSize)
{
    const QWidget* window = anchor->window();
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QPoint anchorTopLeft = anchor->mapToGlobal(QPoint(0, 0));
    int x = anchorTopLeft.x() + anchor->width() - menuSize.width();
    int y = anchorTopLeft.y() + anchor->height();
    if (y + menuSize.height() > area.bottom() + 1 &&
        anchorTopLeft.y() - menuSize.height() >= area.top()) {
        y = anchorTopLeft.y() - menuSize.height();
    }
    // QRect's right() is left + width - 1, hence the + 1. The inner max keeps the clamp's bounds
    // in order: an oversized menu starts at the left edge.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - menuSize.width()));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - menuSize.height()));
    return {x, y};
}

} // namespace orvanta
