#pragma once

#include "outside_plugins/glyphwell/grey_jpeg_page.h"

#include <QByteArray>
#include <QImageIOHandler>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QTransform>

namespace orvanta {

// A JPEG page in the bytes it was read from, known to decode whole, and where its stored
// picture lies once turned upright.
struct JpegPage {
    const QByteArray& bytes;
    QSize stored;
    QImageIOHandler::Transformations transformation;
    QTransform toUpright;
    QRectF uprightRect;
    // Its pictures, from one read of a progressive file's scans.
    GreyJpegPage& grey;
};

// The rectangle of the stored picture, in whole pixels of 1/reduction, that holds `region` of
// the upright page.
QRect storedRectFor(const JpegPage& page, const QRectF& region, int reduction);

} // namespace orvanta
