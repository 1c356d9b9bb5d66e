#pragma once

#include <QImage>
#include <QTransform>

namespace orvanta {

// The angle in degrees by which the rows of print of a flattened picture (8-bit grey, upright)
// slant, clockwise, within kMaxPrintSkewDegrees; 0 when it holds too little print to tell.
inline constexpr qreal kMaxPrintSkewDegrees = 10;
qreal printSkewDegrees(const QImage& flat);

// A picture turned straight: its rows of print level, the same size (what its turn takes past
// the corners is left out, what it brings in is white), and the transform from its pixels to
// those of the picture it was turned from.
struct StraightenedPicture {
    QImage picture;
    QTransform toOriginal;
};

// The picture turned by -`skewDegrees` about its centre.
StraightenedPicture straightened(const QImage& flat, qreal skewDegrees);

} // namespace orvanta
