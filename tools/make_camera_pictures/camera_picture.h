#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

namespace orvanta {

// What a camera would have written: size, compression and the EXIF fields a reader looks at.
struct CameraPictureOptions {
    int widthPx = 6000;
    int heightPx = 4000;
    int quality = 91;
    std::uint32_t seed = 1;
    QString make = QStringLiteral("Canon");
    QString model = QStringLiteral("Canon EOS 90D");
    QDateTime takenAt;
    int orientation = 1; // EXIF orientation 1..8; 0 writes none
    int thumbnailWidthPx = 160;
    // When set, the photograph is of a printed page holding this name (a session's name page)
    // instead of a landscape.
    QString pageName;
    // When set, the name's capitals are 1/nameCapFraction of the height (else a tenth, a
    // fourteenth or a twentieth of it is the name's type size, by the seed).
    int nameCapFraction = 0;
};

// The JPEG file's bytes: the picture, its EXIF and a thumbnail; empty when encoding failed.
QByteArray makeCameraPicture(const CameraPictureOptions& options);

} // namespace orvanta
