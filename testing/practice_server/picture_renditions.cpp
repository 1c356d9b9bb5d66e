/*
 * Turns an uploaded picture into a smaller JPEG thumbnail and preview, and draws synthetic JPEGs
 * to act as pictures. Each rendition is scaled from the one decoded image, so the preview's
 * compression never reaches the thumbnail.
 */
#include "testing/practice_server/picture_renditions.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>

namespace orvanta::testing {

namespace {

QByteArray encodeJpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", quality);
    return bytes;
}

QImage fitted(const QImage& image, int edgePx)
{
    // Small pictures are never enlarged; with an edge of 400, 4000x3000 becomes 400x300 and
    // 300x200 stays as it is.
    if (image.width() <= edgePx && image.height() <= edgePx) {
        return image;
    }
    return image.scaled(edgePx, edgePx, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage decode(const QByteArray& original)
{
    QBuffer buffer;
    buffer.setData(original);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the EXIF orientation to the pixels, since the re-encoded JPEG no longer carries that
    // tag.
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

PictureRenditions PictureRenditions::make(const QByteArray& original)
{
    QImage image = decode(original);
    // Bytes that don't decode still get both renditions, as a plain grey square.
    if (image.isNull()) {
        image = QImage(64, 64, QImage::Format_RGB32);
        image.fill(QColor(0xBD, 0xBD, 0xBD));
    }
    PictureRenditions renditions;
    renditions.thumbnail = encodeJpeg(fitted(image, kThumbnailEdgePx), 80);
    renditions.preview = encodeJpeg(fitted(image, kPreviewEdgePx), 85);
    return renditions;
}

// The same arguments draw the same shapes; another seed moves and recolours them.
QByteArray makeSampleJpeg(QSize size, QColor colour, int seed, int quality)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, colour.lighter(150));
    gradient.setColorAt(1, colour.darker(150));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int unit = qMax(4, qMin(size.width(), size.height()) / 8);
    for (int i = 0; i < 5; ++i) {
        // The remainder keeps the shape inside the picture: 640x480 with seed 0 gives unit 60 and
        // a first x of 111 % 580 = 111. qMax avoids a division by zero on tiny sizes.
        const int x = ((qAbs(seed) + 3) * (i + 1) * 37) % qMax(1, size.width() - unit);
        const int y = ((qAbs(seed) + 5) * (i + 2) * 53) % qMax(1, size.height() - unit);
        // hue() is -1 for greys, hence the floor at 0.
        painter.setBrush(
            QColor::fromHsv((qMax(0, colour.hue()) + 60 * i + qAbs(seed) * 13) % 360, 160, 230));
        if (i % 2 == 0) {
            painter.drawEllipse(x, y, unit, unit);
        } else {
            painter.drawRect(x, y, unit, unit * 2 / 3);
        }
    }
    painter.end();
    return encodeJpeg(image, quality);
}

} // namespace orvanta::testing
