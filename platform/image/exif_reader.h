#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// The few EXIF tags the application reads from a picture file: the camera make and the
// orientation of the main image (IFD0) and of the thumbnail image (IFD1). Every access to the
// EXIF library lives in this file.
struct ExifTags {
    // The printable text of the make tag, as stored; none when absent.
    std::optional<QString> make;
    // The first integer value of each orientation tag; none when absent or not a number.
    std::optional<int> orientation;
    std::optional<int> thumbnailOrientation;
};

class ExifReader {
public:
    // Readies the EXIF library for reading on several threads at once. Call it on the main
    // thread before any worker reads; later calls do nothing.
    static void initializeForThreads();

    // The tags of a file; none when the file cannot be read or holds no EXIF block.
    static std::optional<ExifTags> read(const QString& filePath);

    // Writes the given tags into an existing JPEG file (tests and tools make their pictures
    // with it); false when the file cannot be written.
    static bool write(const QString& filePath, const ExifTags& tags);
};

} // namespace orvanta
