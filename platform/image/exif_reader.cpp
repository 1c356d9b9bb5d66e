/*
 * Reads and writes a few EXIF tags of a picture file through Exiv2. Both directions open the file,
 * load its metadata and only then touch the tags, and Exiv2's exceptions end here as an empty
 * result or false. The one-time set-up has to run before several threads read.
 */
#include "platform/image/exif_reader.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace orvanta {

namespace {
// A tag that is missing, has no value or is not of an integer type gives none; of several values
// only the first is taken.
std::optional<int> firstInteger(const Exiv2::ExifData& data, const char* key)
{
    const auto it = data.findKey(Exiv2::ExifKey(key));
    if (it == data.end() || it->count() == 0) {
        return std::nullopt;
    }
    const Exiv2::TypeId type = it->typeId();
    const bool integral = type == Exiv2::unsignedShort || type == Exiv2::unsignedLong ||
                          type == Exiv2::signedShort || type == Exiv2::signedLong ||
                          type == Exiv2::unsignedByte || type == Exiv2::signedByte;
    if (!integral) {
        return std::nullopt;
    }
    return static_cast<int>(it->toLong(0));
}
} // namespace

void ExifReader::initializeForThreads()
{
    static std::once_flag once;
    // The XMP toolkit's set-up is not thread-safe, so call_once runs it a single time even if
    // callers race.
    std::call_once(once, [] { Exiv2::XmpParser::initialize(); });
}

std::optional<ExifTags> ExifReader::read(const QString& filePath)
{
    try {
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(QFile::encodeName(filePath).toStdString());
        if (!image.get()) {
            return std::nullopt;
        }
        image->readMetadata();
        const Exiv2::ExifData& data = image->exifData();
        if (data.empty()) {
            return std::nullopt;
        }
        ExifTags tags;
        const auto make = data.findKey(Exiv2::ExifKey("Exif.Image.Make"));
        if (make != data.end()) {
            tags.make = QString::fromStdString(make->print(&data));
        }
        // Each tag stands alone: a file with a make but no orientation still gives a result.
        tags.orientation = firstInteger(data, "Exif.Image.Orientation");
        tags.thumbnailOrientation = firstInteger(data, "Exif.Thumbnail.Orientation");
        return tags;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool ExifReader::write(const QString& filePath, const ExifTags& tags)
{
    try {
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(QFile::encodeName(filePath).toStdString());
        if (!image.get()) {
            return false;
        }
        image->readMetadata();
        Exiv2::ExifData& data = image->exifData();
        // Tags without a value are left as the file has them.
        if (tags.make) {
            data["Exif.Image.Make"] = tags.make->toStdString();
        }
        if (tags.orientation) {
            // Stored as an unsigned short, a type firstInteger accepts when the file is read back.
            data["Exif.Image.Orientation"] = static_cast<uint16_t>(*tags.orientation);
        }
        if (tags.thumbnailOrientation) {
            data["Exif.Thumbnail.Orientation"] = static_cast<uint16_t>(*tags.thumbnailOrientation);
        }
        image->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace orvanta
