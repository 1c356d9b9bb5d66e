/*
 * Makes pictures and encoded files with known properties, and measures pictures and JPEG headers,
 * so that tests can compare results with numbers. The encoded forms pass through encoded(), and
 * jpegDeclaring() builds on quadrantPicture() and qtJpeg().
 */
#include "testing/widgets/test_pictures.h"

#include "testing/practice_server/picture_renditions.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>

namespace orvanta::testing {

QImage quadrantPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // The right and lower quarters take the odd pixel: a width of 5 is split into 2 and 3, leaving
    // no column unpainted.
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(0, h, w, size.height() - h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    return image;
}

int nearWhiteEdgePixels(const QImage& image, int tolerance)
{
    const auto nearWhite = [&image, tolerance](int x, int y) {
        const QColor seen = image.pixelColor(x, y);
        // The darkest channel decides: with a tolerance of 40, all three must be at least 215.
        return 255 - std::min({seen.red(), seen.green(), seen.blue()}) <= tolerance;
    };
    int count = 0;
    for (int x = 0; x < image.width(); ++x) {
        count += nearWhite(x, 0) + nearWhite(x, image.height() - 1);
    }
    // Leaves out the first and last rows, whose corners are already counted; a 4 x 3 picture has 4
    // + 4 + 2 = 10 edge pixels.
    for (int y = 1; y < image.height() - 1; ++y) {
        count += nearWhite(0, y) + nearWhite(image.width() - 1, y);
    }
    return count;
}

QSizeF largestUprightSize(QSizeF size, double tiltRad)
{
    const double cosine = std::cos(std::abs(tiltRad));
    const double sine = std::sin(std::abs(tiltRad));
    const double longer = std::max(size.width(), size.height());
    const double shorter = std::min(size.width(), size.height());
    // The shorter side sets the tighter limit. A 100 x 100 square turned by 45 degrees gives 1 /
    // (0.707 + 0.707) = 0.707, so about 70.7 x 70.7 is left.
    const double scale = 1.0 / (cosine + sine * longer / shorter);
    return size * scale;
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
        // Set again after the call, so that -1 marks a failure whatever was written to the field
        // before it.
        header.subsampling = -1;
    }
    tjDestroy(handle);
    return header;
}

QByteArray benchmarkCameraPicture()
{
    const QString given = qEnvironmentVariable("ORVANTA_BENCH_PICTURE");
    if (given.isEmpty()) {
        return makeSampleJpeg(QSize(6000, 4000), QColor(90, 140, 200), 7, 90);
    }
    QFile file(given);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray jpegDeclaring(QSize declared)
{
    QByteArray bytes = qtJpeg(quadrantPicture(QSize(16, 8)));
    // Starts after the two-byte start marker and looks for a baseline (C0) or progressive (C2)
    // frame header. Its height and width follow the marker, length and precision, high byte first:
    // 30000 is written as 0x75, 0x30. Each side must fit in 16 bits.
    for (int i = 2; i + 9 < bytes.size(); ++i) {
        const quint8 marker = quint8(bytes[i + 1]);
        if (quint8(bytes[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            bytes[i + 5] = char(declared.height() >> 8);
            bytes[i + 6] = char(declared.height() & 0xFF);
            bytes[i + 7] = char(declared.width() >> 8);
            bytes[i + 8] = char(declared.width() & 0xFF);
            break;
        }
    }
    return bytes;
}

} // namespace orvanta::testing
