#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

namespace orvanta {

// The pixel size of an edited picture of the given size once fitted inside maxSize with its
// aspect ratio kept (never enlarged, never below one pixel a side).
QSize fittedOutputSize(QSizeF editedSize, QSize maxSize);

// Encodes a picture as baseline JPEG with full-resolution colour (4:4:4). Areas that are not
// opaque are laid on white first. Throws std::runtime_error when the encoder fails.
QByteArray encodeJpeg444(const QImage& image, int quality);

// A decoded picture, or the French reason it could not be decoded.
struct DecodedPicture {
    QImage image;
    QString error;
};

// Decodes encoded picture bytes, upright (the orientation tag applied). Pictures whose header
// declares more pixels than the picture limit, or whose decoded form would exceed
// allocationLimitMb megabytes, are refused without being decoded.
DecodedPicture decodeEditorPicture(const QByteArray& bytes, int allocationLimitMb);

} // namespace orvanta
