/*
 * Encodes a small grey picture as a JPEG in memory, then has withDeclaredSize set the size it
 * declares; the file variant writes those bytes to disk.
 */
#include "testing/pictures/oversized_jpeg.h"

#include "testing/pictures/jpeg_coding.h"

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
    return withDeclaredSize(bytes, width, height);
}

bool writeJpegDeclaringSize(const QString& path, int width, int height)
{
    const QByteArray bytes = jpegDeclaringSize(width, height);
    QFile file(path);
    // True only when the file opens and takes the full byte count.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace orvanta::testing
