#include "outside_plugins/glyphwell/rule_removal.h"

#include "outside_plugins/glyphwell/pixel_neighbours.h"

#include <QRect>

#include <algorithm>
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
    const int width = flat.width();
    const int height = flat.height();
    const int widerThan = std::max(16, width / kLetterWidthFraction);
    const int higherThan = std::max(16, height / kLetterHeightFraction);
    std::vector<bool> seen(static_cast<std::size_t>(width) * height, false);
    std::vector<int> waiting;
    std::vector<int> blot;
    for (int start = 0; start < width * height; ++start) {
        if (seen[static_cast<std::size_t>(start)] ||
            flat.constScanLine(start / width)[start % width] >= kInkBelow) {
            continue;
        }
        // The blot of ink joined to this pixel, its neighbours on the diagonals included.
        blot.clear();
        seen[static_cast<std::size_t>(start)] = true;
        waiting.push_back(start);
        QRect box(start % width, start / width, 1, 1);
        while (!waiting.empty()) {
            const int at = waiting.back();
            waiting.pop_back();
            blot.push_back(at);
            const int x = at % width;
            const int y = at / width;
            box |= QRect(x, y, 1, 1);
            forEachNeighbour(x, y, width, height, [&](int nx, int ny) {
                const int next = ny * width + nx;
                if (!seen[static_cast<std::size_t>(next)] &&
                    flat.constScanLine(ny)[nx] < kInkBelow) {
                    seen[static_cast<std::size_t>(next)] = true;
                    waiting.push_back(next);
                }
            });
        }
        const bool largerThanALetter = box.width() > widerThan || box.height() > higherThan;
        const qreal inkShare = qreal(blot.size()) / (qreal(box.width()) * box.height());
        if (largerThanALetter && inkShare < kMaxLinesInkShare) {
            for (const int at : blot) {
                flat.scanLine(at / width)[at % width] = 255;
            }
        }
    }
}

} // namespace orvanta
