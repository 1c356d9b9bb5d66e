#include "testing/widgets/test_pictures.h"

#include <QBuffer>
#include <QPainter>

#include <turbojpeg.h>

namespace orvanta::testing {

QImage quadrantPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(0, h, w, size.height() - h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    return image;
}

namespace {
QByteArray encoded(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}
} // namespace

QByteArray qtJpeg(const QImage& image, int quality)
{
    return encoded(image, "JPEG", quality);
}

QByteArray qtPng(const QImage& image)
{
    return encoded(image, "PNG", -1);
}

JpegHeader readJpegHeader(const QByteArray& bytes)
{
    JpegHeader header;
    tjhandle handle = tjInitDecompress();
    int colourspace = 0;
    if (tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(bytes.constData()),
                            static_cast<unsigned long>(bytes.size()), &header.width, &header.height,
                            &header.subsampling, &colourspace) != 0) {
        header.subsampling = -1;
    }
    tjDestroy(handle);
    return header;
}

} // namespace orvanta::testing
