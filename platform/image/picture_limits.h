#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

class QIODevice;

namespace orvanta {

// No picture of more pixels than this is decoded: a tiny file can declare 23000 x 23000, and
// libjpeg's own buffers for it are not covered by Qt's allocation limit.
inline constexpr qint64 kMaxPicturePixels = 100'000'000;

// The size a picture's header declares, read without decoding it; nothing when the header does
// not read.
std::optional<QSize> declaredPictureSize(const QByteArray& bytes);
std::optional<QSize> declaredPictureSize(QIODevice* device);
std::optional<QSize> declaredPictureSizeOfFile(const QString& path);

// Whether a picture of that size is too large to decode.
bool exceedsPictureLimit(const QSize& size);

// "Image trop grande (L x H)", the text shown where such a picture is refused.
QString pictureTooLargeText(const QSize& size);

// Whether the bytes begin as a JPEG (FF D8 FF) or a PNG (its eight-byte signature) does.
bool looksLikeJpeg(const QByteArray& head);
bool looksLikePng(const QByteArray& head);

// Whether the content agrees with the picture type the file name gives (.jpg, .jpeg or .png,
// any case); false for an empty content or another extension.
bool contentMatchesPictureExtension(const QString& fileName, const QByteArray& head);

} // namespace orvanta
