#pragma once

#include "platform/image/picture_data_check.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

class QIODevice;

namespace orvanta {

// How a picture fills the box it is shown in: wholly visible (contain) or filling it, cut at
// two edges (cover).
enum class PictureFit { Contain, Cover };

// A picture decoded for a box of device pixels, upright (its EXIF orientation applied).
struct ScaledPicture {
    QImage image;
    // The whole picture's size, upright; invalid when its header did not read.
    QSize fullSize;
    // Set when the header declares more pixels than any picture is decoded at: nothing was
    // decoded.
    std::optional<QSize> refusedSize;
    // Set when the file's structure asks for more than it holds (a PNG chunk past its end, a
    // JPEG frame its data cannot code): nothing was decoded.
    std::optional<PictureDataRefusal> refusal;
    QString error;

    bool isFullSize() const { return !image.isNull() && image.size() == fullSize; }
};

// The size a picture of fullSize (upright) is decoded at so that every device pixel of boxPx
// it takes is covered by a decoded one: the picture scaled by the fit, never enlarged. An empty
// box asks for the full size.
QSize coveringDecodeSize(QSize fullSize, QSize boxPx, PictureFit fit);

// Decodes a picture at its covering size for the box (a JPEG through its reduced-size decode,
// then smoothed to the exact size), after checking the size its header declares against the
// picture limit and its structure against its bytes. Runs on any thread.
ScaledPicture decodeScaledPicture(QIODevice* device, QSize boxPx, PictureFit fit);
ScaledPicture decodeScaledPicture(const QByteArray& bytes, QSize boxPx, PictureFit fit,
                                  PictureFormats formats = PictureFormats::Any);
ScaledPicture decodeScaledPictureFile(const QString& path, QSize boxPx, PictureFit fit,
                                      PictureFormats formats = PictureFormats::Any);

// Whether a picture decoded at decodedSize should be decoded again to be shown over wantedPx
// device pixels: it is noticeably smaller than that, and smaller than the picture itself.
bool needsSharperDecode(QSize decodedSize, QSize fullSize, QSize wantedPx);

} // namespace orvanta
