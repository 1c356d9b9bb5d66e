#pragma once

#include <QByteArray>
#include <QString>

namespace orvanta::testing {

// A small real JPEG file whose frame header declares `width` x `height` pixels: a few KB on
// disk that a decoder would take for a huge picture.
QByteArray jpegDeclaringSize(int width, int height);
bool writeJpegDeclaringSize(const QString& path, int width, int height);

} // namespace orvanta::testing
