#include "testing/pictures/oversized_jpeg.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

namespace orvanta::testing {

QByteArray jpegDeclaringSize(int width, int height)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    // The start-of-frame segment: marker, length (2), precision (1), height (2), width (2).
    for (qsizetype i = 2; i + 9 < bytes.size(); ++i) {
        const auto marker = static_cast<quint8>(bytes[i + 1]);
        if (static_cast<quint8>(bytes[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            bytes[i + 5] = static_cast<char>(height >> 8);
            bytes[i + 6] = static_cast<char>(height & 0xFF);
            bytes[i + 7] = static_cast<char>(width >> 8);
            bytes[i + 8] = static_cast<char>(width & 0xFF);
            break;
        }
    }
    return bytes;
}

bool writeJpegDeclaringSize(const QString& path, int width, int height)
{
    const QByteArray bytes = jpegDeclaringSize(width, height);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace orvanta::testing
