#pragma once

#include <QByteArray>
#include <QImage>

namespace orvanta {

// Decodes a JPEG file's bytes straight to 8-bit grey (its luma; the colour parts are never
// turned into pixels) at 1/`reduction` of its size, `reduction` being 1, 2, 4 or 8: the DCT
// scaling gives the sides rounded up. Gives no picture unless the bytes decode whole without a
// warning: a file cut short, or corrupt data, gives none.
QImage decodeJpegToGrey(const QByteArray& bytes, int reduction);

} // namespace orvanta
