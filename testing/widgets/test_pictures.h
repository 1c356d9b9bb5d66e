#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>

namespace orvanta::testing {

// A picture whose four quarters differ: red, green on top, blue, yellow below.
QImage quadrantPicture(QSize size);
// The picture encoded by Qt's own JPEG writer.
QByteArray qtJpeg(const QImage& image, int quality = 95);
// The picture encoded as PNG.
QByteArray qtPng(const QImage& image);

// How many pixels along the picture's four edges are near white (within tolerance on every
// channel): what a tilt that left corners uncovered would show.
int nearWhiteEdgePixels(const QImage& image, int tolerance = 40);
// The largest rectangle of a picture's own shape that lies inside the picture once it is turned
// by tiltRad about its centre.
QSizeF largestUprightSize(QSizeF size, double tiltRad);

// A small JPEG whose frame header declares another size: a few kilobytes that claim to be a
// huge picture.
QByteArray jpegDeclaring(QSize declared);

// The camera photograph a benchmark shows: the file ORVANTA_BENCH_PICTURE names (made by
// tools/make_camera_pictures), else a 6000 x 4000 picture drawn here; empty when the named
// file cannot be read.
QByteArray benchmarkCameraPicture();

// What a JPEG file's header says: its size and its chroma subsampling (a TJSAMP value, -1 when
// the header cannot be read).
struct JpegHeader {
    int width = 0;
    int height = 0;
    int subsampling = -1;
};
JpegHeader readJpegHeader(const QByteArray& bytes);

} // namespace orvanta::testing
