/*
 * Decodes one picture whole, measures the grey level of a grid of its pixels and turns the counts
 * into the answer map of ImageSplitAnalysisResult. The decode reads the file, plans how its bytes
 * may be decoded and gives a null image whenever a step refuses, which the caller turns into the
 * zero answer. Samples gathers counts, mean and spread in a single pass, so the sampling can stop
 * at any pixel and still give figures for what it has seen.
 */
#include "src/features/image_processing/analysis/data/datasources/portable_image_analysis_worker.h"

#include "platform/image/picture_data_check.h"
#include "platform/image/picture_limits.h"
#include "platform/storage/regular_file.h"

#include "src/features/image_processing/analysis/domain/entities/image_split_analysis_result.h"
#include "src/features/image_processing/analysis/domain/entities/image_split_thresholds.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cmath>

namespace orvanta {

namespace {

// A 24-megapixel photo takes 96 MB once decoded, a 45-megapixel one 180 MB: more than Qt's
// default limit of 128 MB, which would make such a photo unreadable and so an ordinary picture.
constexpr int kAllocationLimitMb = 2048;
// The grid step in both directions. A picture under 10 pixels wide or high still gives one column
// or row, at position 0.
constexpr int kSampleStepPx = 10;

QVariantMap zeroAnswer()
{
    return ImageSplitAnalysisResult::zero().toMap();
}

// Nothing for anything but a whole regular file, nor for a picture whose header declares more
// pixels than any picture is decoded at or more blocks than its data can code.
QImage decodeWhole(const QString& path)
{
    // The reader below works on these bytes through the buffer without a copy, so they must stay
    // alive and unchanged until the read is done.
    RegularFileRead read = readRegularFile(path);
    if (!read.ok()) {
        return {};
    }
    // A file named as a JPEG one is decoded as one, whatever its bytes look like.
    const PictureDecodePlan plan = planPictureDecode(read.bytes, pictureFormatsForName(path));
    QBuffer buffer(&read.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    holdReaderToPlan(reader, plan);
    // The size comes from the header, before any pixel is decoded. An oversized picture leaves
    // here without the warning that a refused plan logs.
    const QSize declared = reader.size();
    if (declared.isValid() && exceedsPictureLimit(declared)) {
        return {};
    }
    if (plan.refusal) {
        qWarning("A picture is not analysed: %s: %s", qPrintable(path),
                 qPrintable(plan.refusal->reason));
        return {};
    }
    reader.setAutoTransform(true);
    // In Qt 6 this limit is static: it holds for every QImageReader in the process from here on,
    // not just for this one.
    reader.setAllocationLimit(kAllocationLimitMb);
    return reader.read();
}

// The running totals of one sampling. m2 is the sum of squared distances from the mean, so the
// variance is m2 / count and no grey level has to be kept.
struct Samples {
    qint64 count = 0;
    qint64 dark = 0;
    qint64 bright = 0;
    double mean = 0.0;
    double m2 = 0.0;

    // Needs at least one sample, since both ratios divide by count. The ratios are shares of the
    // samples taken so far, not of the full grid.
    void fill(ImageSplitAnalysisResult* result, double deviation) const
    {
        const auto total = static_cast<double>(count);
        result->meanLuminance = mean;
        result->standardDeviation = deviation;
        result->darkPixelRatio = static_cast<double>(dark) / total;
        result->brightPixelRatio = static_cast<double>(bright) / total;
        result->totalSamples = count;
        result->darkPixelCount = dark;
        result->brightPixelCount = bright;
    }

    // The answer when one count has settled the matter. Just one of the dark and bright flags is
    // set, and veryUniform stays false whatever the deviation so far.
    QVariantMap stoppedEarly(bool mostlyDark) const
    {
        ImageSplitAnalysisResult result;
        result.mostlyDark = mostlyDark;
        result.mostlyBright = !mostlyDark;
        fill(&result, count > 1 ? std::sqrt(m2 / static_cast<double>(count)) : 0.0);
        return result.toMap();
    }
};

} // namespace

QVariantMap runPortableImageAnalysis(const QVariantMap& arguments)
{
    const QString path = arguments.value(QStringLiteral("path")).toString();
    const ImageSplitThresholds thresholds = ImageSplitThresholds::fromArguments(arguments);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return zeroAnswer();
    }
    const QImage picture = decodeWhole(path);
    if (picture.isNull()) {
        return zeroAnswer();
    }
    const qint64 width = picture.width();
    const qint64 height = picture.height();
    // The number of grid points, each side rounded up: 25 x 40 pixels give 3 columns (0, 10, 20)
    // and 4 rows, so 12 samples.
    const qint64 fullRun = ((width + kSampleStepPx - 1) / kSampleStepPx) *
                           ((height + kSampleStepPx - 1) / kSampleStepPx);
    // With 12 samples and a dark limit of 0.85 this is ceil(10.2) = 11, so the loop stops at the
    // 12th dark sample. The flag of a full run is then certain, as later samples cannot lower the
    // count.
    const double darkStop = std::ceil(thresholds.darkRatioLimit * static_cast<double>(fullRun));
    const double brightStop = std::ceil(thresholds.brightRatioLimit * static_cast<double>(fullRun));

    Samples samples;
    for (qint64 y = 0; y < height; y += kSampleStepPx) {
        for (qint64 x = 0; x < width; x += kSampleStepPx) {
            const QRgb pixel = picture.pixel(static_cast<int>(x), static_cast<int>(y));
            const double grey =
                (0.299 * qRed(pixel) + 0.587 * qGreen(pixel)) + 0.114 * qBlue(pixel);
            if (grey < thresholds.darkThreshold) {
                ++samples.dark;
            }
            if (grey > thresholds.brightThreshold) {
                ++samples.bright;
            }
            ++samples.count;
            // Welford's update: delta is taken before the mean moves and the second factor after
            // it. Greys 10 and 20 give mean 15 and m2 = 10 * 5 = 50, so a deviation of sqrt(50 /
            // 2) = 5.
            const double delta = grey - samples.mean;
            samples.mean += delta / static_cast<double>(samples.count);
            samples.m2 += delta * (grey - samples.mean);

            if (static_cast<double>(samples.dark) > darkStop) {
                return samples.stoppedEarly(true);
            }
            if (static_cast<double>(samples.bright) > brightStop) {
                return samples.stoppedEarly(false);
            }
        }
    }
    if (samples.count == 0) {
        return zeroAnswer();
    }

    ImageSplitAnalysisResult result;
    samples.fill(&result, std::sqrt(samples.m2 / static_cast<double>(samples.count)));
    // The flags read the optionals that fill has just set, so fill must come first. Here
    // veryUniform can be true together with a dark or bright flag.
    result.mostlyDark = *result.darkPixelRatio > thresholds.darkRatioLimit;
    result.mostlyBright = *result.brightPixelRatio > thresholds.brightRatioLimit;
    result.veryUniform = *result.standardDeviation < thresholds.uniformityThreshold;
    return result.toMap();
}

} // namespace orvanta
