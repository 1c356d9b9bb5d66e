/*
 * Decodes a PNG, cuts out the area given as fractions of its size and encodes the block as PNG
 * again. A failed decode or encode gives no value.
 */
#include "src/features/image_processing/external_source_capture/data/services/source_capture_service_impl.h"

#include "platform/image/picture_data_check.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// Qt's PNG writer turns a quality q into the zlib level (100 - q) * 9 / 91: 35 gives level 6.
constexpr int kPngQualityForLevel6 = 35;

int nearest(double value)
{
    return static_cast<int>(std::llround(value));
}

} // namespace

std::optional<QByteArray>
SourceCaptureServiceImpl::cropToSpecificArea(const QByteArray& png,
                                             const CaptureAreaEntity& area) const
{
    const QImage picture = decodeCheckedPicture(png, "png");
    if (picture.isNull()) {
        return std::nullopt;
    }
    const int width = picture.width();
    const int height = picture.height();
    // The last valid index is width - 1, so x = 1.0 still leaves one column to cut.
    const int left = std::clamp(nearest(area.x * width), 0, width - 1);
    const int top = std::clamp(nearest(area.y * height), 0, height - 1);
    // Needs left first, which keeps the upper bound at 1 or more. With width 1000, x = 0.95 and w
    // = 0.1, left is 950 and the 100 pixels asked for become 50.
    const int cropWidth = std::clamp(nearest(area.w * width), 1, width - left);
    const int cropHeight = std::clamp(nearest(area.h * height), 1, height - top);
    const QImage block = picture.copy(left, top, cropWidth, cropHeight);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    writer.setQuality(kPngQualityForLevel6);
    if (!writer.write(block)) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace orvanta
