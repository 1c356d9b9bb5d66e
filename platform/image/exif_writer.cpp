/*
 * Copies the EXIF data of one in-memory picture into another and returns the new file bytes. The
 * data is taken from the original, corrected for the new pixels, and written into the edited JPEG
 * inside an Exiv2 memory image. The failures checked or caught along the way fall back to the
 * edited bytes, so the caller then loses only the EXIF data.
 */
#include "platform/image/exif_writer.h"

#include <exiv2/exiv2.hpp>

namespace orvanta {

namespace {

// Exiv2 reads the buffer in place, so bytes must outlive the returned image.
Exiv2::Image::AutoPtr openBytes(const QByteArray& bytes)
{
    return Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()),
                                     static_cast<long>(bytes.size()));
}

// Sets a dimension tag the original had to the edited picture's value.
void updateDimension(Exiv2::ExifData& exif, const char* key, int valuePx)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it != exif.end() && valuePx > 0) {
        // Keeps the short type while the value fits: 4000 stays a short, 70000 is written as a
        // 32-bit value.
        if (it->typeId() == Exiv2::unsignedShort && valuePx <= 0xFFFF) {
            *it = static_cast<uint16_t>(valuePx);
        } else {
            *it = static_cast<uint32_t>(valuePx);
        }
    }
}

} // namespace

QByteArray ExifWriter::withExifOf(const QByteArray& original, const QByteArray& edited)
{
    if (original.isEmpty() || edited.isEmpty()) {
        return edited;
    }
    try {
        Exiv2::Image::AutoPtr source = openBytes(original);
        if (!source.get()) {
            return edited;
        }
        source->readMetadata();
        Exiv2::ExifData exif = source->exifData();
        if (exif.empty()) {
            return edited;
        }
        Exiv2::Image::AutoPtr target = openBytes(edited);
        if (!target.get() || target->imageType() != Exiv2::ImageType::jpeg) {
            return edited;
        }
        // Needed before pixelWidth and pixelHeight, which are filled in by this call.
        target->readMetadata();

        // The old thumbnail shows the picture before the retouch.
        Exiv2::ExifThumb thumbnail(exif);
        thumbnail.erase();
        exif["Exif.Image.Orientation"] = static_cast<uint16_t>(1);
        updateDimension(exif, "Exif.Photo.PixelXDimension", target->pixelWidth());
        updateDimension(exif, "Exif.Photo.PixelYDimension", target->pixelHeight());

        target->setExifData(exif);
        target->writeMetadata();
        Exiv2::BasicIo& io = target->io();
        // Opening the memory buffer again puts the position at its start, so the read below gets
        // the whole rewritten file.
        if (io.open() != 0) {
            return edited;
        }
        const Exiv2::DataBuf written = io.read(static_cast<long>(io.size()));
        io.close();
        if (written.size_ <= 0) {
            return edited;
        }
        return QByteArray(reinterpret_cast<const char*>(written.pData_), written.size_);
    } catch (const std::exception&) {
        return edited;
    }
}

} // namespace orvanta
