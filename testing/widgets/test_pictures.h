#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace orvanta::testing {

// A picture whose four quarters differ: red, green on top, blue, yellow below.
QImage quadrantPicture(QSize size);
// The picture encoded by Qt's own JPEG writer.
QByteArray qtJpeg(const QImage& image, int quality = 95);
// The picture encoded as PNG.
QByteArray qtPng(const QImage& image);

// What a JPEG file's header says: its size and its chroma subsampling (a TJSAMP value, -1 when
// the header cannot be read).
struct JpegHeader {
    int width = 0;
    int height = 0;
    int subsampling = -1;
};
JpegHeader readJpegHeader(const QByteArray& bytes);

} // namespace orvanta::testing
