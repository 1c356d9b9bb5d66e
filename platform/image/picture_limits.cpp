/*
 * Finds out what a picture claims to be without decoding it: its declared size, asked of
 * QImageReader, and its type, from its first bytes. The byte and file forms of the size query open
 * a device and hand it to the device form, where an empty size counts as none.
 */
#include "platform/image/picture_limits.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include "platform/storage/regular_file.h"

namespace orvanta {

std::optional<QSize> declaredPictureSize(QIODevice* device)
{
    if (device == nullptr) {
        return std::nullopt;
    }
    QImageReader reader(device);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return std::nullopt;
    }
    return size;
}

std::optional<QSize> declaredPictureSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return declaredPictureSize(&buffer);
}

std::optional<QSize> declaredPictureSizeOfFile(const QString& path)
{
    // Tested before opening, so that a path to something other than a regular file is not opened
    // at all.
    if (!isRegularFile(path)) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return declaredPictureSize(&file);
}

bool exceedsPictureLimit(const QSize& size)
{
    // Widened before multiplying: 65535 x 65535 would overflow a 32-bit int.
    return qint64(size.width()) * qint64(size.height()) > kMaxPicturePixels;
}

QString pictureTooLargeText(const QSize& size)
{
    return QStringLiteral("Image trop grande (%1 x %2)").arg(size.width()).arg(size.height());
}

bool looksLikeJpeg(const QByteArray& head)
{
    return head.size() >= 3 && quint8(head[0]) == 0xFF && quint8(head[1]) == 0xD8 &&
           quint8(head[2]) == 0xFF;
}

bool looksLikePng(const QByteArray& head)
{
    // The length is explicit, and startsWith is false for fewer than eight bytes.
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    return head.startsWith(signature);
}

bool contentMatchesPictureExtension(const QString& fileName, const QByteArray& head)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        return looksLikeJpeg(head);
    }
    if (suffix == QLatin1String("png")) {
        return looksLikePng(head);
    }
    return false;
}

} // namespace orvanta
