#include "outside_plugins/glyphwell/rule_removal.h"

#include "outside_plugins/glyphwell/grey_pixels.h"
#include "outside_plugins/glyphwell/pixel_neighbours.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvanta {

namespace {

// Darker than this on a flattened page is ink, or the soft edge of a rule drawn thin.
constexpr int kInkBelow = 200;
// A blot of ink wider than a twelfth of the picture or higher than a sixth is larger than any
// letter; with less ink than this share of its box, it is lines, not a letter.
constexpr int kLetterWidthFraction = 12;
constexpr int kLetterHeightFraction = 6;
constexpr qreal kMaxLinesInkShare = 0.12;

} // namespace

void whitenRules(QImage& flat)
{
    if (flat.isNull() || flat.format() != QImage::Format_Grayscale8) {
        return;
    }
    const GreyPixels pixels = writablePixels(flat);
    const int width = pixels.width;
    const int height = pixels.height;
    const int widerThan = std::max(16, width / kLetterWidthFraction);
    const int higherThan = std::max(16, height / kLetterHeightFraction);
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(width) * height, 0);
    std::vector<int> waiting;
    std::vector<int> blot;
    for (int startY = 0; startY < height; ++startY) {
        const uchar* startRow = pixels.row(startY);
        for (int startX = 0; startX < width; ++startX) {
            const int start = startY * width + startX;
            if (seen[static_cast<std::size_t>(start)] != 0 || startRow[startX] >= kInkBelow) {
                continue;
            }
            // The blot of ink joined to this pixel, its neighbours on the diagonals included.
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
                    if (seen[static_cast<std::size_t>(next)] == 0 &&
                        pixels.at(nx, ny) < kInkBelow) {
                        seen[static_cast<std::size_t>(next)] = 1;
                        waiting.push_back(next);
                    }
                });
            }
            const int boxWidth = right - left + 1;
            const int boxHeight = bottom - top + 1;
            const bool largerThanALetter = boxWidth > widerThan || boxHeight > higherThan;
            const qreal inkShare = qreal(blot.size()) / (qreal(boxWidth) * boxHeight);
            if (largerThanALetter && inkShare < kMaxLinesInkShare) {
                for (const int at : blot) {
                    pixels.at(at % width, at / width) = 255;
                }
            }
        }
    }
}

} // namespace orvanta
