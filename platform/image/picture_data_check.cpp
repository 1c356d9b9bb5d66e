/*
 * Judges a picture's bytes by their structure before Qt decodes them. planPictureDecode picks the
 * format and runs the matching check: a walk over JPEG markers up to the frame header, or over PNG
 * chunks by their declared lengths. The plan then carries two answers, the format, which
 * holdReaderToPlan imposes on the reader, and a refusal, which that function does not look at.
 * Whoever makes a plan must therefore test its refusal before reading, as decodeCheckedPicture
 * does.
 */
#include "platform/image/picture_data_check.h"

#include "platform/image/picture_limits.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace orvanta {

namespace {

// Each byte goes through quint8 first, since a plain char of 0x80 or more could be negative and
// spread its sign over the higher bits. Nothing checks the range: the caller makes sure that at +
// 3 lies inside the bytes.
quint32 bigEndian32(const QByteArray& bytes, qsizetype at)
{
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) |
           (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
}

// Gives 0 to 65535 as an int, so lengths can be added and subtracted without wrapping; 01 02 reads
// as 258. The caller makes sure that at + 1 lies inside the bytes.
int bigEndian16(const QByteArray& bytes, qsizetype at)
{
    return (int(quint8(bytes[at])) << 8) | int(quint8(bytes[at + 1]));
}

// Start-of-frame markers: every one from C0 to CF but the Huffman tables (C4), the reserved
// extension (C8) and the arithmetic conditioning (CC).
bool isStartOfFrame(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Rounds up for a value of zero or more and a positive divisor: 17 by 8 gives (17 + 7) / 8 = 3.
qint64 ceilDiv(qint64 value, qint64 by)
{
    return (value + by - 1) / by;
}

QString byteCountText(qint64 bytes)
{
    return QString::number(bytes);
}

} // namespace

bool jpegBlocksExceedData(qint64 blocks, qint64 fileBytes)
{
    // The allowance is added to the rate, not an alternative to it: a file of 1000 bytes may
    // declare 16384 + 8 * 1000 = 24384 blocks, and is over the bound from 24385.
    return blocks >
           kJpegBlocksAlwaysAllowed + kMostJpegBlocksPerByte * std::max<qint64>(0, fileBytes);
}

QString jpegDataRefusalReason(int width, int height, qint64 blocks, qint64 fileBytes)
{
    return QStringLiteral("it declares %1 x %2 pixels (%3 blocks) in %4 bytes, more than its data "
                          "can code")
        .arg(width)
        .arg(height)
        .arg(blocks)
        .arg(fileBytes);
}

std::optional<JpegFrame> jpegFrameOf(const QByteArray& bytes)
{
    if (!looksLikeJpeg(bytes)) {
        return std::nullopt;
    }
    // Past the FF D8 that looksLikeJpeg has just matched.
    qsizetype at = 2;
    while (at + 4 <= bytes.size()) {
        // Every segment must start with FF; anything else means the walk has lost its place, and
        // no later length could be believed.
        if (quint8(bytes[at]) != 0xFF) {
            return std::nullopt;
        }
        const int marker = quint8(bytes[at + 1]);
        if (marker == 0xFF) {
            // Fill bytes before a marker.
            ++at;
            continue;
        }
        // These markers stand alone, with no length after them, so only their own two bytes are
        // skipped.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {
            // Scan data or the end before any frame.
            return std::nullopt;
        }
        // The length counts its own two bytes but not the marker's two, hence the minimum of 2
        // here and the step of 2 + length at the loop's end.
        const int length = bigEndian16(bytes, at + 2);
        if (length < 2) {
            return std::nullopt;
        }
        if (isStartOfFrame(marker)) {
            const qsizetype frame = at + 4;
            // Eight bytes are the length (2), precision (1), height (2), width (2) and component
            // count (1). The segment must also end inside the file, so that the reads below stay
            // in range.
            if (length < 8 || frame + length - 2 > bytes.size()) {
                return std::nullopt;
            }
            JpegFrame found;
            found.height = bigEndian16(bytes, frame + 1);
            found.width = bigEndian16(bytes, frame + 3);
            const int components = quint8(bytes[frame + 5]);
            // Each component adds three bytes, the second holding its sampling factors: three
            // components need a length of at least 17. The loops below rely on this to stay inside
            // the segment.
            if (components < 1 || length < 8 + 3 * components) {
                return std::nullopt;
            }
            // Starting from 1 keeps the divisors below from being zero when the factors are.
            int maxH = 1;
            int maxV = 1;
            for (int index = 0; index < components; ++index) {
                const int factors = quint8(bytes[frame + 6 + 3 * index + 1]);
                maxH = std::max(maxH, factors >> 4);
                maxV = std::max(maxV, factors & 0x0F);
            }
            // A component is the picture scaled by its share of the largest factors, then cut into
            // 8 x 8 blocks, both rounded up. For 100 x 50 with factors 2x2, 1x1 and 1x1, the first
            // takes 13 * 7 = 91 blocks and the others 7 * 4 = 28 each, 147 in all.
            for (int index = 0; index < components; ++index) {
                const int factors = quint8(bytes[frame + 6 + 3 * index + 1]);
                const int h = std::max(1, factors >> 4);
                const int v = std::max(1, factors & 0x0F);
                const qint64 columns = ceilDiv(ceilDiv(qint64(found.width) * h, maxH), 8);
                const qint64 rows = ceilDiv(ceilDiv(qint64(found.height) * v, maxV), 8);
                found.blocks += columns * rows;
            }
            return found;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<PictureDataRefusal> pngChunkRefusal(const QByteArray& bytes)
{
    if (!looksLikePng(bytes)) {
        return std::nullopt;
    }
    constexpr qsizetype kSignatureBytes = 8;
    // Length, type and CRC around each chunk's data.
    constexpr qint64 kChunkFrameBytes = 12;
    constexpr quint32 kMostChunkBytes = 0x7FFFFFFF;
    qsizetype at = kSignatureBytes;
    // A file that ends between chunks, or inside a chunk's length or type, holds no claim to
    // judge: its decoder finds it short without taking anything.
    while (at + 8 <= bytes.size()) {
        const quint32 length = bigEndian32(bytes, at);
        const QByteArray type = bytes.mid(at + 4, 4);
        // Signed, because it is negative when fewer than 12 bytes are left; even a chunk of length
        // 0 is then refused. In a file of 100 bytes, a chunk at 33 has 100 - 33 - 12 = 55 bytes
        // left for its data.
        const qint64 remaining = bytes.size() - at - kChunkFrameBytes;
        if (length > kMostChunkBytes || qint64(length) > remaining) {
            PictureDataRefusal refusal;
            // The type is percent-encoded because its four bytes can be anything, and the log line
            // must stay readable.
            refusal.reason =
                QStringLiteral("its PNG chunk %1 at byte %2 declares %3 bytes where the file "
                               "holds %4 more: it is damaged or made to take memory")
                    .arg(QString::fromLatin1(type.toPercentEncoding()))
                    .arg(at)
                    .arg(length)
                    .arg(std::max<qint64>(0, remaining));
            refusal.text = QStringLiteral("Image endommagée (un bloc de %1 octets dans un fichier "
                                          "de %2 octets)")
                               .arg(length)
                               .arg(byteCountText(bytes.size()));
            return refusal;
        }
        // The walk stops at the end chunk, so bytes that follow it are not judged.
        if (type == "IEND") {
            return std::nullopt;
        }
        // Cannot pass the end of the file, since the length was just found to fit in what remains.
        at += kChunkFrameBytes + qsizetype(length);
    }
    return std::nullopt;
}

std::optional<PictureDataRefusal> jpegDataRefusal(const QByteArray& bytes)
{
    const std::optional<JpegFrame> frame = jpegFrameOf(bytes);
    // Bytes with no readable frame get no refusal here: the decoder is left to fail on them.
    if (!frame || !jpegBlocksExceedData(frame->blocks, bytes.size())) {
        return std::nullopt;
    }
    PictureDataRefusal refusal;
    refusal.reason =
        jpegDataRefusalReason(frame->width, frame->height, frame->blocks, bytes.size());
    refusal.text = QStringLiteral("Image incomplète (%1 x %2 annoncés pour %3 octets)")
                       .arg(frame->width)
                       .arg(frame->height)
                       .arg(byteCountText(bytes.size()));
    return refusal;
}

PictureFormats pictureFormatsForName(const QString& fileName)
{
    // Only the last extension counts: "a.jpg.png" is not taken as a JPEG.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ||
                   suffix == QLatin1String("jpe")
               ? PictureFormats::JpegOnly
               : PictureFormats::Any;
}

PictureDecodePlan planPictureDecode(const QByteArray& bytes, PictureFormats formats)
{
    PictureDecodePlan plan;
    // The format is set even when the bytes are not a JPEG's. The check then finds no frame and
    // refuses nothing, and it is the reader, held to JPEG, that rejects them.
    if (formats == PictureFormats::JpegOnly) {
        plan.format = QByteArrayLiteral("jpeg");
        plan.refusal = jpegDataRefusal(bytes);
        return plan;
    }
    if (looksLikeJpeg(bytes)) {
        plan.format = QByteArrayLiteral("jpeg");
        plan.refusal = jpegDataRefusal(bytes);
    } else if (looksLikePng(bytes)) {
        plan.format = QByteArrayLiteral("png");
        plan.refusal = pngChunkRefusal(bytes);
    }
    return plan;
}

void holdReaderToPlan(QImageReader& reader, const PictureDecodePlan& plan)
{
    if (plan.format.isEmpty()) {
        reader.setDecideFormatFromContent(true);
        return;
    }
    reader.setFormat(plan.format);
    // Both are needed: the first stops the content from overriding the format, the second stops
    // the reader from trying other formats when this one does not fit. They must be set before the
    // first size() or read(), which picks the handler.
    reader.setDecideFormatFromContent(false);
    reader.setAutoDetectImageFormat(false);
}

QImage decodeCheckedPicture(const QByteArray& bytes, const char* format)
{
    PictureDecodePlan plan = planPictureDecode(bytes, PictureFormats::Any);
    if (format != nullptr) {
        // Replaces only the format: the refusal stays the one found from what the bytes look like.
        plan.format = QByteArray(format).toLower();
    }
    if (plan.refusal) {
        qWarning("A picture is not decoded: %s", qPrintable(plan.refusal->reason));
        return {};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    // The reader keeps a pointer to the buffer, which must outlive it.
    QImageReader reader(&buffer);
    holdReaderToPlan(reader, plan);
    return reader.read();
}

} // namespace orvanta
