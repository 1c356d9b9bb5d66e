/*
 * Decodes a picture no larger than the box it is shown in calls for. The device and file forms
 * read everything into memory and pass it to the byte form, which plans the decode and hands a
 * buffer to decodeChecked; there the size limit and the plan's refusal are both tested before any
 * pixels are read. needsSharperDecode lets a caller decide later whether a bigger box deserves a
 * new decode.
 */
#include "platform/image/scaled_picture_decoder.h"

#include "platform/image/picture_limits.h"
#include "platform/storage/regular_file.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// A picture shown up to this much larger than it was decoded still looks sharp enough.
constexpr double kSharpEnough = 1.15;

// 100 megapixels of 32-bit pixels, with room for the reduced-size decode's own copy.
constexpr int kAllocationLimitMb = 1024;

} // namespace

QSize coveringDecodeSize(QSize fullSize, QSize boxPx, PictureFit fit)
{
    if (fullSize.isEmpty() || boxPx.isEmpty()) {
        return fullSize;
    }
    const double widthScale = static_cast<double>(boxPx.width()) / fullSize.width();
    const double heightScale = static_cast<double>(boxPx.height()) / fullSize.height();
    // For 4000 x 3000 in a 400 x 400 box the scales are 0.1 and 0.133: Contain takes 0.1 and gives
    // 400 x 300, Cover takes 0.133 and gives 534 x 400.
    const double scale = fit == PictureFit::Cover ? std::max(widthScale, heightScale)
                                                  : std::min(widthScale, heightScale);
    if (scale >= 1.0) {
        return fullSize;
    }
    // Rounded up, so that no shown pixel falls between two decoded ones.
    const int width = std::clamp(static_cast<int>(std::ceil(fullSize.width() * scale - 1e-6)), 1,
                                 fullSize.width());
    // The 1e-6 keeps a product that floating point leaves just above a whole number from gaining a
    // pixel; the clamp keeps a very thin picture at least one pixel wide or high.
    const int height = std::clamp(static_cast<int>(std::ceil(fullSize.height() * scale - 1e-6)), 1,
                                  fullSize.height());
    return QSize(width, height);
}

bool needsSharperDecode(QSize decodedSize, QSize fullSize, QSize wantedPx)
{
    if (decodedSize.isEmpty() || !fullSize.isValid() || decodedSize == fullSize) {
        return false;
    }
    // One side is enough: a picture decoded 400 wide is kept up to about 460 wanted pixels.
    return wantedPx.width() > decodedSize.width() * kSharpEnough ||
           wantedPx.height() > decodedSize.height() * kSharpEnough;
}

namespace {

ScaledPicture decodeChecked(QBuffer* buffer, const PictureDecodePlan& plan, QSize boxPx,
                            PictureFit fit)
{
    ScaledPicture result;
    QImageReader reader(buffer);
    holdReaderToPlan(reader, plan);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    // The size as stored, before the orientation is applied.
    const QSize stored = reader.size();
    if (stored.isValid() && !stored.isEmpty()) {
        // Tested before the plan's refusal, so a picture that fails both is reported as too large.
        if (exceedsPictureLimit(stored)) {
            result.refusedSize = stored;
            result.error = pictureTooLargeText(stored);
            return result;
        }
    }
    if (plan.refusal) {
        result.refusal = plan.refusal;
        result.error = plan.refusal->text;
        return result;
    }
    if (stored.isValid() && !stored.isEmpty()) {
        // The 270-degree turn includes this flag too, so both quarter turns swap the sides. A
        // stored 4000 x 3000 then has a full size of 3000 x 4000; for a 300 x 400 box the reader
        // is asked for 400 x 300.
        const bool turned =
            reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        result.fullSize = turned ? stored.transposed() : stored;
        const QSize decoded = coveringDecodeSize(result.fullSize, boxPx, fit);
        if (decoded != result.fullSize) {
            // The scaled size is in the stored orientation.
            reader.setScaledSize(turned ? decoded.transposed() : decoded);
        }
    }
    result.image = reader.read();
    if (result.image.isNull()) {
        result.error = reader.errorString();
    } else if (!result.fullSize.isValid()) {
        // The header gave no size, so the picture was decoded unscaled and its own size is the
        // full one.
        result.fullSize = result.image.size();
    }
    return result;
}

} // namespace

ScaledPicture decodeScaledPicture(QIODevice* device, QSize boxPx, PictureFit fit)
{
    if (device == nullptr) {
        ScaledPicture none;
        none.error = QStringLiteral("no picture");
        return none;
    }
    // Its structure is checked on the whole file before a decoder sees it.
    return decodeScaledPicture(device->readAll(), boxPx, fit);
}

ScaledPicture decodeScaledPicture(const QByteArray& bytes, QSize boxPx, PictureFit fit,
                                  PictureFormats formats)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // Empty bytes are stopped here and get the same error as a null device.
    if (bytes.isEmpty() || !buffer.open(QIODevice::ReadOnly)) {
        ScaledPicture empty;
        empty.error = QStringLiteral("no picture");
        return empty;
    }
    return decodeChecked(&buffer, planPictureDecode(bytes, formats), boxPx, fit);
}

ScaledPicture decodeScaledPictureFile(const QString& path, QSize boxPx, PictureFit fit,
                                      PictureFormats formats)
{
    // The path's extension is not consulted: the caller chooses the formats.
    const RegularFileRead read = readRegularFile(path);
    if (!read.ok()) {
        ScaledPicture missing;
        missing.error = QStringLiteral("the file %1 could not be read").arg(path);
        return missing;
    }
    return decodeScaledPicture(read.bytes, boxPx, fit, formats);
}

} // namespace orvanta
