#pragma once

namespace orvanta {

// Calls `visit(x, y)` for each of the eight pixels around (x, y) that lie within a picture of
// `width` by `height` pixels.
template <typename Visit> void forEachNeighbour(int x, int y, int width, int height, Visit&& visit)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            if ((dx != 0 || dy != 0) && nx >= 0 && ny >= 0 && nx < width && ny < height) {
                visit(nx, ny);
            }
        }
    }
}

} // namespace orvanta
