/*
 * Reads a file's EXIF tags and turns its orientation into a number of quarter turns, after
 * checking that the camera make is one of the two handled.
 */
#include "src/features/media/domain/utils/local_image_rotation_utils.h"

#include "platform/image/exif_reader.h"

namespace orvanta {

int LocalImageRotationUtils::getQuarterTurnsForRotation(const QString& filePath)
{
    const std::optional<ExifTags> tags = ExifReader::read(filePath);
    if (!tags || !tags->make) {
        return 0;
    }
    const QString make = tags->make->trimmed().toLower();
    if (make.isEmpty() ||
        (!make.contains(QLatin1String("canon")) && !make.contains(QLatin1String("nikon")))) {
        return 0;
    }
    // The thumbnail's orientation counts only when the main one is absent; a main value of 1 is
    // used and gives 0.
    const std::optional<int> orientation =
        tags->orientation ? tags->orientation : tags->thumbnailOrientation;
    if (!orientation) {
        return 0;
    }
    switch (*orientation) {
    case 3:
        return 2;
    case 6:
        return 3;
    case 8:
        return 1;
    default:
        return 0;
    }
}

} // namespace orvanta
