/*
 * Decodes JPEG bytes to grey through a page object that lives for one call, and shrinks grey
 * pictures by averaging blocks. Nothing is kept between calls, so each decode of a file of several
 * scans reads those scans again.
 */
#include "outside_plugins/glyphwell/grey_jpeg_decode.h"

#include "outside_plugins/glyphwell/grey_jpeg_page.h"

#include <algorithm>
#include <vector>

namespace orvanta {

QImage decodeJpegToGrey(const QByteArray& bytes, int reduction)
{
    return GreyJpegPage(bytes).whole(reduction);
}

QImage decodeJpegRegionToGrey(const QByteArray& bytes, const QRect& storedRect, int reduction)
{
    return GreyJpegPage(bytes).region(storedRect, reduction);
}

QImage reducedGrey(const QImage& grey, int factor)
{
    if (factor <= 1 || grey.isNull()) {
        return grey;
    }
    // Rounded up so that a partial block at the edge still gets a pixel: 10 columns by 4 give 13 /
    // 4 = 3, the last covering columns 8 and 9.
    const int width = (grey.width() + factor - 1) / factor;
    const int height = (grey.height() + factor - 1) / factor;
    QImage reduced(width, height, QImage::Format_Grayscale8);
    if (reduced.isNull()) {
        return {};
    }
    std::vector<int> sums(static_cast<std::size_t>(width));
    std::vector<int> counts(static_cast<std::size_t>(width));
    for (int row = 0; row < height; ++row) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        const int lastRow = std::min(grey.height(), (row + 1) * factor);
        for (int y = row * factor; y < lastRow; ++y) {
            const uchar* from = grey.constScanLine(y);
            for (int x = 0; x < grey.width(); ++x) {
                sums[static_cast<std::size_t>(x / factor)] += from[x];
                ++counts[static_cast<std::size_t>(x / factor)];
            }
        }
        uchar* out = reduced.scanLine(row);
        for (int x = 0; x < width; ++x) {
            const int count = counts[static_cast<std::size_t>(x)];
            // Half the count rounds to nearest: a sum of 42 over 4 pixels gives 44 / 4 = 11. The
            // count is never 0, as the rounded-up sides give every output pixel a source pixel.
            out[x] = static_cast<uchar>((sums[static_cast<std::size_t>(x)] + count / 2) / count);
        }
    }
    return reduced;
}

} // namespace orvanta
