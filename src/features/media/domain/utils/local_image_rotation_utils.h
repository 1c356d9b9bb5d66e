#pragma once

#include <QString>

namespace orvanta {

// How far the mass import turns a local picture's preview: only Canon and Nikon pictures are
// turned, by their EXIF orientation.
class LocalImageRotationUtils {
public:
    // Clockwise quarter turns, 0 to 3: orientation 3 gives 2, 6 gives 3, 8 gives 1, anything
    // else (or no make, another make, no orientation, an unreadable file) gives 0.
    static int getQuarterTurnsForRotation(const QString& filePath);
};

} // namespace orvanta
