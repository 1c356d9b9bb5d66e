#pragma once

#include <QByteArray>
#include <QImage>

namespace orvanta::testing {

// The picture as a CMYK JPEG file, its inks stored inverted as photo software writes them (255
// is no ink), grey tones printed in black ink alone. Empty when encoding failed.
QByteArray cmykJpegBytes(const QImage& picture, int quality = 90);

} // namespace orvanta::testing
