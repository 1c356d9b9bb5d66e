#include "outside_plugins/glyphwell/print_skew.h"

#include "outside_plugins/glyphwell/grey_pixels.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace orvanta {

namespace {

// Darker than this on a flattened picture is print.
constexpr int kInkBelow = 128;
// Fewer ink pixels than this tell no slant; more are sampled down to about kMostSampledInk.
constexpr std::size_t kLeastInk = 60;
constexpr std::size_t kMostSampledInk = 40000;

struct InkPixel {
    float x = 0;
    float y = 0;
};

// How sharply the ink falls into rows when the rows slant by `degrees`: the sum of the squares of
// the ink in each row one pixel high along that slant. Print in level rows gives tall peaks.
double rowSharpness(const std::vector<InkPixel>& ink, int height, int width, qreal degrees)
{
    const double slope = std::tan(degrees * std::numbers::pi / 180);
    const int spread = static_cast<int>(std::ceil(std::abs(slope) * width)) + 1;
    std::vector<int> rows(static_cast<std::size_t>(height + 2 * spread), 0);
    for (const InkPixel& pixel : ink) {
        const auto row = static_cast<int>(std::lround(pixel.y - slope * pixel.x)) + spread;
        if (row >= 0 && row < static_cast<int>(rows.size())) {
            ++rows[static_cast<std::size_t>(row)];
        }
    }
    double sharpness = 0;
    for (const int count : rows) {
        sharpness += double(count) * count;
    }
    return sharpness;
}

} // namespace

qreal printSkewDegrees(const QImage& flat)
{
    if (flat.isNull() || flat.format() != QImage::Format_Grayscale8) {
        return 0;
    }
    const ConstGreyPixels pixels = readablePixels(flat);
    std::size_t inkCount = 0;
    for (int y = 0; y < pixels.height; ++y) {
        const uchar* in = pixels.row(y);
        inkCount += static_cast<std::size_t>(
            std::count_if(in, in + pixels.width, [](uchar level) { return level < kInkBelow; }));
    }
    if (inkCount < kLeastInk) {
        return 0;
    }
    const std::size_t step = std::max<std::size_t>(1, inkCount / kMostSampledInk);
    std::vector<InkPixel> ink;
    ink.reserve(inkCount / step + 1);
    std::size_t seen = 0;
    for (int y = 0; y < pixels.height; ++y) {
        const uchar* in = pixels.row(y);
        for (int x = 0; x < pixels.width; ++x) {
            if (in[x] < kInkBelow && seen++ % step == 0) {
                ink.push_back({static_cast<float>(x), static_cast<float>(y)});
            }
        }
    }
    // Half degrees over the whole range, then tenths around the best.
    const auto bestAround = [&](qreal from, qreal to, qreal by) {
        qreal best = 0;
        double sharpest = -1;
        for (qreal degrees = from; degrees <= to + by / 2; degrees += by) {
            const double sharpness = rowSharpness(ink, flat.height(), flat.width(), degrees);
            // Level rows win a tie: print that tells no slant is left as it is.
            if (sharpness > sharpest * 1.0001 ||
                (sharpness >= sharpest && std::abs(degrees) < std::abs(best))) {
                sharpest = std::max(sharpest, sharpness);
                best = degrees;
            }
        }
        return best;
    };
    const qreal coarse = bestAround(-kMaxPrintSkewDegrees, kMaxPrintSkewDegrees, 0.5);
    return bestAround(coarse - 0.4, coarse + 0.4, 0.1);
}

StraightenedPicture straightened(const QImage& flat, qreal skewDegrees)
{
    const QPointF centre(flat.width() / 2.0, flat.height() / 2.0);
    QTransform toStraight;
    toStraight.translate(centre.x(), centre.y());
    toStraight.rotate(-skewDegrees);
    toStraight.translate(-centre.x(), -centre.y());
    QImage straight(flat.size(), QImage::Format_Grayscale8);
    straight.fill(255);
    {
        QPainter painter(&straight);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(toStraight);
        painter.drawImage(0, 0, flat);
    }
    return {straight, toStraight.inverted()};
}

} // namespace orvanta
