#pragma once

#include <QImage>

namespace orvanta {

// The pixels of an 8-bit grey picture as plain memory, for the loops that visit every pixel of a
// page: QImage's accessors are calls into Qt that a loop pays for at each pixel.
template <typename Byte> struct GreyPixelsOf {
    Byte* bits = nullptr;
    qsizetype bytesPerLine = 0;
    int width = 0;
    int height = 0;

    Byte* row(int y) const { return bits + y * bytesPerLine; }
    Byte& at(int x, int y) const { return bits[y * bytesPerLine + x]; }
};

using GreyPixels = GreyPixelsOf<uchar>;
using ConstGreyPixels = GreyPixelsOf<const uchar>;

// `picture` must be Format_Grayscale8; it is detached once here, not at every write.
inline GreyPixels writablePixels(QImage& picture)
{
    uchar* bits = picture.bits();
    return {bits, picture.bytesPerLine(), picture.width(), picture.height()};
}

inline ConstGreyPixels readablePixels(const QImage& picture)
{
    return {picture.constBits(), picture.bytesPerLine(), picture.width(), picture.height()};
}

} // namespace orvanta
