#include "native_plugins/lumacheck/linux/luminance_analysis.h"

#include "platform/image/picture_data_check.h"
#include "platform/image/picture_limits.h"
#include "platform/storage/regular_file.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvanta {

namespace {

// Camera photos of 45 megapixels and more exceed Qt's default of 128 MB when a format has to
// be decoded at full size before it can be scaled.
constexpr int kAllocationLimitMb = 1024;

// Rec. 709 luminance weights, applied in linear light.
constexpr double kRedWeight = 0.2126;
constexpr double kGreenWeight = 0.7152;
constexpr double kBlueWeight = 0.0722;

// The size a picture is measured at: the longer side at most kAnalysisMaxSidePx, the shorter
// one scaled by the same factor and rounded up to a whole pixel (never below one). A picture
// is never enlarged.
QSize measuredSize(const QSize& stored)
{
    const qint64 width = stored.width();
    const qint64 height = stored.height();
    const qint64 longer = std::max(width, height);
    if (longer <= kAnalysisMaxSidePx) {
        return stored;
    }
    const auto scaled = [longer](qint64 side) {
        return static_cast<int>(
            std::max<qint64>(1, (side * kAnalysisMaxSidePx + longer - 1) / longer));
    };
    return QSize(scaled(width), scaled(height));
}

// Decodes the picture already reduced to its measured size. JPEG files are decoded at a
// reduced DCT scale, other formats are decoded and then scaled. The stored orientation is
// kept: the orientation tag is not applied. Anything but a regular file, a picture whose
// header declares more pixels than any picture is decoded at, and one whose structure asks for
// more than its file holds, gives no picture.
QImage loadMeasuredPicture(const QString& path)
{
    RegularFileRead read = readRegularFile(path);
    if (!read.ok()) {
        return {};
    }
    // Its structure is checked before a decoder sees it, and a file named as a JPEG one is
    // decoded as one, whatever its bytes look like.
    const PictureDecodePlan plan = planPictureDecode(read.bytes, pictureFormatsForName(path));
    QBuffer buffer(&read.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    holdReaderToPlan(reader, plan);
    reader.setAutoTransform(false);
    reader.setAllocationLimit(kAllocationLimitMb);
    const QSize stored = reader.size();
    if (stored.isValid() && exceedsPictureLimit(stored)) {
        return {};
    }
    if (plan.refusal) {
        qWarning("A picture is not analysed: %s: %s", qPrintable(path),
                 qPrintable(plan.refusal->reason));
        return {};
    }
    if (stored.isValid() && !stored.isEmpty()) {
        const QSize target = measuredSize(stored);
        if (target != stored) {
            reader.setScaledSize(target);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    // Formats that do not announce their size before decoding are scaled here.
    const QSize target = measuredSize(image.size());
    if (target != image.size()) {
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    image.convertTo(QImage::Format_ARGB32);
    const QColorSpace colorSpace = image.colorSpace();
    if (colorSpace.isValid() && colorSpace != QColorSpace(QColorSpace::SRgb)) {
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    return image;
}

const std::array<double, 256>& srgbToLinear()
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (int level = 0; level < 256; ++level) {
            const double encoded = level / 255.0;
            values[level] =
                encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
        }
        return values;
    }();
    return table;
}

int linearToSrgbLevel(double linear)
{
    const double clamped = std::clamp(linear, 0.0, 1.0);
    const double encoded =
        clamped <= 0.0031308 ? 12.92 * clamped : 1.055 * std::pow(clamped, 1.0 / 2.4) - 0.055;
    return static_cast<int>(std::lround(encoded * 255.0));
}

// The grey level of one pixel as a colour-managed desaturation renders it into an 8-bit RGBA
// bitmap with premultiplied alpha: luminance in linear light, encoded back to sRGB, multiplied
// by alpha. Every colour byte of the rendered pixel carries this value.
int greyLevel(QRgb pixel)
{
    const std::array<double, 256>& linear = srgbToLinear();
    const double luminance = kRedWeight * linear[qRed(pixel)] +
                             kGreenWeight * linear[qGreen(pixel)] +
                             kBlueWeight * linear[qBlue(pixel)];
    const int level = linearToSrgbLevel(luminance);
    const int alpha = qAlpha(pixel);
    if (alpha == 255) {
        return level;
    }
    return (level * alpha + 127) / 255;
}

} // namespace

QVariantMap LuminanceAnalysis::toMap() const
{
    return QVariantMap{
        {QStringLiteral("mostlyDark"), mostlyDark},
        {QStringLiteral("mostlyBright"), mostlyBright},
        {QStringLiteral("veryUniform"), veryUniform},
        {QStringLiteral("meanLuminance"), meanLuminance},
        {QStringLiteral("standardDeviation"), standardDeviation},
        {QStringLiteral("darkPixelRatio"), darkPixelRatio},
        {QStringLiteral("brightPixelRatio"), brightPixelRatio},
        {QStringLiteral("totalSamples"), QVariant::fromValue<qint64>(totalSamples)},
        {QStringLiteral("darkPixelCount"), QVariant::fromValue<qint64>(darkPixelCount)},
        {QStringLiteral("brightPixelCount"), QVariant::fromValue<qint64>(brightPixelCount)},
    };
}

LuminanceAnalysis analyzeLuminance(const QString& path, const LuminanceThresholds& thresholds)
{
    if (path.isEmpty()) {
        return {};
    }
    const QImage picture = loadMeasuredPicture(path);
    const qint64 width = picture.width();
    const qint64 height = picture.height();
    if (picture.isNull() || height < 1) {
        return {};
    }

    qint64 sampleCount = 0;
    qint64 darkCount = 0;
    qint64 brightCount = 0;
    double mean = 0.0;
    double squaredDeviations = 0.0;
    for (qint64 y = 0; y < height; y += kSampleStepPx) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(static_cast<int>(y)));
        for (qint64 x = 0; x < width; x += kSampleStepPx) {
            const double level = greyLevel(row[x]);
            if (level < thresholds.darkThreshold) {
                ++darkCount;
            }
            if (level > thresholds.brightThreshold) {
                ++brightCount;
            }
            ++sampleCount;
            const double delta = level - mean;
            mean += delta / static_cast<double>(sampleCount);
            squaredDeviations += delta * (level - mean);
        }
    }
    if (sampleCount == 0) {
        return {};
    }

    const auto samples = static_cast<double>(sampleCount);
    LuminanceAnalysis analysis;
    analysis.meanLuminance = mean;
    analysis.standardDeviation = std::sqrt(squaredDeviations / samples);
    analysis.darkPixelRatio = static_cast<double>(darkCount) / samples;
    analysis.brightPixelRatio = static_cast<double>(brightCount) / samples;
    analysis.totalSamples = sampleCount;
    analysis.darkPixelCount = darkCount;
    analysis.brightPixelCount = brightCount;
    analysis.mostlyDark = analysis.darkPixelRatio > thresholds.darkRatioLimit;
    analysis.mostlyBright = analysis.brightPixelRatio > thresholds.brightRatioLimit;
    analysis.veryUniform = analysis.standardDeviation < thresholds.uniformityThreshold;
    return analysis;
}

} // namespace orvanta
