#include "testing/pictures/hostile_pictures.h"

#include "testing/pictures/jpeg_coding.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

namespace orvanta::testing {

namespace {

// Dark and light in turns, so that the picture's data is not nothing.
QImage patterned(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int tone = ((x * 53 + y * 97 + (x * y) % 13) % 11) * 23;
            picture.setPixel(x, y, qRgb(tone, 255 - tone, (tone * 3) % 256));
        }
    }
    return picture;
}

} // namespace

QByteArray pngWithTextChunkDeclaring(quint32 declaredBytes)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    patterned(QSize(24, 24)).save(&buffer, "PNG");
    // The end chunk (length, type, CRC) gives way to the text chunk, cut after its keyword and
    // a few letters.
    png.chop(12);
    char length[4] = {};
    qToBigEndian(declaredBytes, length);
    png.append(length, 4);
    png.append("tEXt");
    png.append("Comment", 7);
    png.append('\0');
    png.append(QByteArray(64, 'a'));
    return png;
}

QByteArray arithmeticProgressiveJpegDeclaring(int width, int height)
{
    JpegCoding coding;
    coding.progressive = true;
    coding.arithmetic = true;
    return withDeclaredSize(encodeJpeg(patterned(QSize(96, 64)), coding), width, height);
}

} // namespace orvanta::testing
