#pragma once

#include <QByteArray>

namespace orvanta {

// Carries a picture's EXIF block over to a new encoding of it, so that a retouched picture keeps
// what the camera wrote (capture date, camera, GPS). The second of the two files that use the
// EXIF library, beside exif_reader.
class ExifWriter {
public:
    // edited (a JPEG) with every EXIF tag of original (a JPEG) but the embedded thumbnail, the
    // orientation set to 1 (the edited pixels are stored upright) and the pixel dimensions of
    // the edited picture. edited unchanged when original holds no EXIF or either file cannot
    // be read.
    static QByteArray withExifOf(const QByteArray& original, const QByteArray& edited);
};

} // namespace orvanta
