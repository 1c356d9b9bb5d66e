#pragma once

#include "outside_plugins/glyphwell/grey_pixels.h"
#include "outside_plugins/glyphwell/pixel_neighbours.h"

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvanta {

// Calls `visit(blot, box)` for every blot of ink of a grey picture: the pixels darker than
// `inkBelow` joined to one another, the diagonals included. The blots come in the order of
// their first pixel, row by row; `blot` holds their pixels as `y * width + x`, the first pixel
// first, and is valid only during the call, which may write into the picture.
template <typename Byte, typename Visit>
void forEachInkBlot(const GreyPixelsOf<Byte>& pixels, int inkBelow, Visit&& visit)
{
    const int width = pixels.width;
    const int height = pixels.height;
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(width) * height, 0);
    std::vector<int> waiting;
    std::vector<int> blot;
    for (int startY = 0; startY < height; ++startY) {
        const Byte* startRow = pixels.row(startY);
        for (int startX = 0; startX < width; ++startX) {
            const int start = startY * width + startX;
            if (seen[static_cast<std::size_t>(start)] != 0 || startRow[startX] >= inkBelow) {
                continue;
            }
            blot.clear();
            seen[static_cast<std::size_t>(start)] = 1;
            waiting.push_back(start);
            int left = startX;
            int right = startX;
            int top = startY;
            int bottom = startY;
            while (!waiting.empty()) {
                const int at = waiting.back();
                waiting.pop_back();
                blot.push_back(at);
                const int x = at % width;
                const int y = at / width;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                forEachNeighbour(x, y, width, height, [&](int nx, int ny) {
                    const int next = ny * width + nx;
                    if (seen[static_cast<std::size_t>(next)] == 0 && pixels.at(nx, ny) < inkBelow) {
                        seen[static_cast<std::size_t>(next)] = 1;
                        waiting.push_back(next);
                    }
                });
            }
            visit(static_cast<const std::vector<int>&>(blot),
                  QRect(QPoint(left, top), QPoint(right, bottom)));
        }
    }
}

} // namespace orvanta
