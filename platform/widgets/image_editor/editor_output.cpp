/*
 * Turns encoded bytes into a picture the editor can work on, and works out the size and the JPEG
 * bytes of the result. Decoding checks the announced size and the decode plan before it reads any
 * pixels, and reports a failure as a French text in the returned struct. Encoding flattens
 * transparency, hands the raw rows to TurboJPEG and reports a failure by throwing, so callers
 * handle the two directions differently.
 */
#include "platform/widgets/image_editor/editor_output.h"

#include "platform/image/picture_data_check.h"
#include "platform/image/picture_limits.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace orvanta {

namespace {
// Both formats that decodeEditorPicture returns, RGB32 and ARGB32_Premultiplied, take four bytes a
// pixel.
constexpr qint64 kBytesPerPixel = 4;

QString tooLargeText(QSize size)
{
    return QStringLiteral("L'image est trop grande pour être modifiée (%1 x %2 pixels).")
        .arg(size.width())
        .arg(size.height());
}
} // namespace

QSize fittedOutputSize(QSizeF editedSize, QSize maxSize)
{
    const double width = std::max(editedSize.width(), 1.0);
    const double height = std::max(editedSize.height(), 1.0);
    // The tighter side decides: 4000 x 3000 into 1600 x 1600 gives min(1, 0.4, 0.533) = 0.4, hence
    // 1600 x 1200. The 1.0 in the list is what prevents enlarging.
    const double scale = std::min({1.0, maxSize.width() / width, maxSize.height() / height});
    const auto side = [](double value, int limit) {
        // A very thin picture can round to 0 and is raised to 1: 5000 x 2 at scale 0.2 gives 1000
        // x 1. The inner max keeps the upper bound at 1 or more, since std::clamp needs its bounds
        // in order.
        return std::clamp(static_cast<int>(std::lround(value)), 1, std::max(1, limit));
    };
    return QSize(side(width * scale, maxSize.width()), side(height * scale, maxSize.height()));
}

QByteArray encodeJpeg444(const QImage& image, int quality)
{
    if (image.isNull()) {
        throw std::runtime_error("There is no picture to encode");
    }
    QImage opaque(image.size(), QImage::Format_RGB32);
    if (image.hasAlphaChannel()) {
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    } else {
        opaque = image.convertToFormat(QImage::Format_RGB32);
    }

    tjhandle handle = tjInitCompress();
    if (!handle) {
        throw std::runtime_error("The JPEG encoder could not be started");
    }
    // A null buffer lets TurboJPEG allocate the output itself, so it must be released with tjFree.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // RGB32 holds each pixel as one 0xffRRGGBB word: bytes B, G, R, X in memory.
    const int result = tjCompress2(
        handle, opaque.constBits(), opaque.width(), static_cast<int>(opaque.bytesPerLine()),
        opaque.height(), TJPF_BGRX, &buffer, &size, TJSAMP_444, quality, TJFLAG_ACCURATEDCT);
    QByteArray bytes;
    QString reason;
    if (result == 0 && buffer) {
        bytes = QByteArray(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    } else {
        // The error text is copied before tjDestroy, because it belongs to the handle.
        reason = QString::fromLocal8Bit(tjGetErrorStr2(handle));
    }
    tjFree(buffer);
    tjDestroy(handle);
    // Failure is raised only here, after the buffer and the handle are released, so that throwing
    // leaks neither.
    if (bytes.isEmpty()) {
        throw std::runtime_error(("The JPEG encoder failed: " + reason).toStdString());
    }
    return bytes;
}

DecodedPicture decodeEditorPicture(const QByteArray& bytes, int allocationLimitMb)
{
    DecodedPicture result;
    if (bytes.isEmpty()) {
        result.error = QStringLiteral("L'image est vide.");
        return result;
    }
    // Declared before the reader, which keeps a pointer to it, so the buffer is destroyed after
    // the reader.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const PictureDecodePlan plan = planPictureDecode(bytes, PictureFormats::Any);
    QImageReader reader(&buffer);
    holdReaderToPlan(reader, plan);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMb);
    // Size is tested before the plan's refusal, so an oversized picture gets the size message even
    // if the plan refuses it too. With a limit of 256 MB (268,435,456 bytes), 10000 x 7000 needs
    // 280,000,000 bytes and is refused; the qint64 product keeps such sums from overflowing an
    // int.
    const QSize announced = reader.size();
    // The rule every reader of pictures keeps (its header checked before any decoding), and
    // the editor's own memory bound.
    if (announced.isValid() && (exceedsPictureLimit(announced) ||
                                qint64(announced.width()) * announced.height() * kBytesPerPixel >
                                    qint64(allocationLimitMb) * 1024 * 1024)) {
        result.error = tooLargeText(announced);
        return result;
    }
    if (plan.refusal) {
        qWarning("A picture is not opened in the editor: %s", qPrintable(plan.refusal->reason));
        result.error = plan.refusal->text;
        return result;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        // The size message needs a known size and an invalid-data error that mentions allocation;
        // other read failures get the general text.
        if (announced.isValid() && reader.error() == QImageReader::InvalidDataError &&
            reader.errorString().contains(QStringLiteral("allocation"), Qt::CaseInsensitive)) {
            result.error = tooLargeText(announced);
        } else {
            result.error = QStringLiteral("L'image n'a pas pu être lue : le fichier est "
                                          "endommagé ou son format n'est pas pris en charge.");
        }
        return result;
    }
    result.image = image.convertToFormat(
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return result;
}

} // namespace orvanta
