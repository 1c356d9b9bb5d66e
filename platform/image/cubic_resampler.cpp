/*
 * Scales a picture in two passes that share one weight builder. For each axis the code first works
 * out which source pixels feed an output position and how much each counts, then applies that
 * table. The horizontal pass writes unrounded floats for each source row, and the vertical pass
 * blends those rows into the output. Rounding and clamping wait until the last step, so negative
 * or too bright intermediate values can still cancel out. Nothing is kept between calls.
 */
#include "platform/image/cubic_resampler.h"

#include <QSysInfo>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvanta {

namespace {
constexpr double kA = -0.5;
constexpr double kKernelRadius = 2.0;

double keys(double x)
{
    x = std::abs(x);
    if (x < 1.0) {
        return ((kA + 2.0) * x - (kA + 3.0)) * x * x + 1.0;
    }
    if (x < 2.0) {
        return (((x - 5.0) * x + 8.0) * x - 4.0) * kA;
    }
    return 0.0;
}

// For each output position along one axis: the first source index and the normalised weights
// of the source pixels from there on.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;
    int maxCount = 0;
};

Taps tapsFor(int sourceLength, int targetLength)
{
    Taps taps;
    const double scale = static_cast<double>(sourceLength) / targetLength;
    // Only a reduction widens the kernel. From 400 to 100 pixels the scale is 4, the support 8 and
    // maxCount 17; from 100 to 200 the scale is 0.5, but the support stays 2 and maxCount is 5.
    const double filterScale = std::max(scale, 1.0);
    const double support = kKernelRadius * filterScale;
    taps.maxCount = static_cast<int>(std::ceil(support)) * 2 + 1;
    taps.first.resize(targetLength);
    taps.count.resize(targetLength);
    taps.weights.assign(static_cast<size_t>(targetLength) * taps.maxCount, 0.0f);
    for (int out = 0; out < targetLength; ++out) {
        const double centre = (out + 0.5) * scale;
        // The window is cut at the picture's borders: from 400 to 100, output 0 has its centre at
        // 2, so -6..10 becomes source pixels 0 to 9.
        const int from = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int to = std::min(sourceLength, static_cast<int>(std::ceil(centre + support)));
        const int n = std::min(to - from, taps.maxCount);
        float* w = &taps.weights[static_cast<size_t>(out) * taps.maxCount];
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            const double value = keys((from + i + 0.5 - centre) / filterScale);
            w[i] = static_cast<float>(value);
            sum += value;
        }
        // The weights are divided by their sum so they add up to 1; otherwise flat areas would
        // change brightness, above all where the window is cut at a border.
        if (sum != 0.0) {
            for (int i = 0; i < n; ++i) {
                w[i] = static_cast<float>(w[i] / sum);
            }
        }
        taps.first[out] = from;
        taps.count[out] = n;
    }
    return taps;
}

inline uchar clampByte(float value)
{
    // Rounds and clamps before the cast, so -3.2 gives 0 and 260.7 gives 255 instead of wrapping
    // in the byte.
    return static_cast<uchar>(std::clamp(std::lround(value), 0L, 255L));
}
} // namespace

QImage resizeCubic(const QImage& source, QSize size)
{
    if (source.isNull() || size.isEmpty()) {
        return {};
    }
    const QImage input = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int sourceWidth = input.width();
    const int sourceHeight = input.height();
    const int width = size.width();
    const int height = size.height();

    // Across the rows: sourceHeight rows of `width` pixels, four float channels each.
    const Taps across = tapsFor(sourceWidth, width);
    std::vector<float> rows(static_cast<size_t>(sourceHeight) * width * 4);
    for (int y = 0; y < sourceHeight; ++y) {
        const uchar* line = input.constScanLine(y);
        float* outLine = &rows[static_cast<size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x) {
            const float* w = &across.weights[static_cast<size_t>(x) * across.maxCount];
            const uchar* px = line + static_cast<size_t>(across.first[x]) * 4;
            float c0 = 0, c1 = 0, c2 = 0, c3 = 0;
            for (int i = 0; i < across.count[x]; ++i, px += 4) {
                c0 += w[i] * px[0];
                c1 += w[i] * px[1];
                c2 += w[i] * px[2];
                c3 += w[i] * px[3];
            }
            float* o = outLine + static_cast<size_t>(x) * 4;
            o[0] = c0;
            o[1] = c1;
            o[2] = c2;
            o[3] = c3;
        }
    }

    // Down the columns, into the result.
    const Taps down = tapsFor(sourceHeight, height);
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    std::vector<float> accumulator(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        std::fill(accumulator.begin(), accumulator.end(), 0.0f);
        const float* w = &down.weights[static_cast<size_t>(y) * down.maxCount];
        for (int i = 0; i < down.count[y]; ++i) {
            const float weight = w[i];
            const float* in = &rows[static_cast<size_t>(down.first[y] + i) * width * 4];
            for (int k = 0; k < width * 4; ++k) {
                accumulator[k] += weight * in[k];
            }
        }
        uchar* out = result.scanLine(y);
        // In memory ARGB32 is B, G, R, A on little-endian machines and A, R, G, B otherwise:
        // the alpha byte is found from the format, not assumed.
        const int alphaIndex = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 3 : 0;
        for (int x = 0; x < width; ++x) {
            uchar* px = out + static_cast<size_t>(x) * 4;
            const float* a = &accumulator[static_cast<size_t>(x) * 4];
            // Alpha comes first because the colour bytes are capped by it below.
            const uchar alpha = clampByte(a[alphaIndex]);
            for (int c = 0; c < 4; ++c) {
                // Premultiplied: no colour may exceed the alpha (the cubic lobes overshoot).
                px[c] = c == alphaIndex ? alpha : std::min(clampByte(a[c]), alpha);
            }
        }
    }
    return result;
}

} // namespace orvanta
