#pragma once

#include <QByteArray>

namespace orvanta::testing {

// A small real PNG file whose last chunk, a text chunk after the picture data, declares
// `declaredBytes` bytes of which the file holds only a few: libpng takes a buffer of that size
// for it before it finds the bytes missing.
QByteArray pngWithTextChunkDeclaring(quint32 declaredBytes);

// A small arithmetic-coded progressive JPEG file (a few KB) whose frame declares `width` x
// `height` pixels: its data codes a few rows, and an arithmetic decoder reads the rest as blank
// blocks from zeros.
QByteArray arithmeticProgressiveJpegDeclaring(int width, int height);

} // namespace orvanta::testing
