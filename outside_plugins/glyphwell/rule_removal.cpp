#include "outside_plugins/glyphwell/rule_removal.h"

#include "outside_plugins/glyphwell/grey_pixels.h"
#include "outside_plugins/glyphwell/ink_blots.h"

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
    const GreyPixels pixels = writablePixels(flat);
    const int width = pixels.width;
    const int height = pixels.height;
    const int widerThan = std::max(16, width / kLetterWidthFraction);
    const int higherThan = std::max(16, height / kLetterHeightFraction);
    forEachInkBlot(pixels, kInkBelow, [&](const std::vector<int>& blot, const QRect& box) {
        const bool largerThanALetter = box.width() > widerThan || box.height() > higherThan;
        const qreal inkShare = qreal(blot.size()) / (qreal(box.width()) * box.height());
        if (largerThanALetter && inkShare < kMaxLinesInkShare) {
            for (const int at : blot) {
                pixels.at(at % width, at / width) = 255;
            }
        }
    });
}

} // namespace orvanta
