/*
 * Maps an upright region back to stored pixels, clips it to the picture and widens it to the
 * reduction's grid; a region outside the picture gives an empty rectangle.
 */
#include "outside_plugins/glyphwell/jpeg_page.h"

#include <algorithm>

namespace orvanta {

QRect storedRectFor(const JpegPage& page, const QRectF& region, int reduction)
{
    const QRect stored = page.toUpright.inverted().mapRect(region).toAlignedRect().intersected(
        QRect(QPoint(0, 0), page.stored));
    if (stored.isEmpty()) {
        return {};
    }
    const int left = stored.left() / reduction * reduction;
    const int top = stored.top() / reduction * reduction;
    // An exclusive end: at reduction 4, an inclusive right of 9 gives 12, cut to 10 when the
    // picture is 10 wide.
    const int right =
        std::min((stored.right() + reduction) / reduction * reduction, page.stored.width());
    const int bottom =
        std::min((stored.bottom() + reduction) / reduction * reduction, page.stored.height());
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace orvanta
