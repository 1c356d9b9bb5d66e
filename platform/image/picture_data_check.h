#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

class QImageReader;

namespace orvanta {

// Why a picture file is refused before any decoder sees it: its structure asks for more than
// the file holds. A PNG chunk whose length passes the end of the file makes libpng zero a buffer
// of that length (up to 2 GB) before it finds the bytes missing; a JPEG frame declaring far more
// blocks than its data can code makes libjpeg keep and fill the coefficients of a huge page of
// blank blocks. Neither is bounded by Qt's allocation limit.
struct PictureDataRefusal {
    // In English, for the log.
    QString reason;
    // In French, shown where the picture would have been.
    QString text;
};

// Every block a JPEG frame declares takes at least a bit of a Huffman-coded file's data (its
// DC difference, in a progressive file's first scan too), so no whole Huffman file declares more
// than this many blocks for each of its bytes. An arithmetic-coded one can code a page of blank
// blocks in almost nothing, but a real picture never is one: it is held to the same.
inline constexpr qint64 kMostJpegBlocksPerByte = 8;
// Blocks any JPEG file may declare whatever its size (a megapixel of grey): pictures of a few
// pixels are made of headers more than of data.
inline constexpr qint64 kJpegBlocksAlwaysAllowed = 16384;

// Whether a JPEG frame of `blocks` blocks (all components together) asks for more than a file
// of `fileBytes` bytes can code.
bool jpegBlocksExceedData(qint64 blocks, qint64 fileBytes);

// The blocks a JPEG file's frame header declares, all components together; nothing when no
// frame header reads.
struct JpegFrame {
    int width = 0;
    int height = 0;
    qint64 blocks = 0;
};
std::optional<JpegFrame> jpegFrameOf(const QByteArray& bytes);

// "it declares W x H pixels (N blocks) in B bytes, more than its data can code", for the log.
QString jpegDataRefusalReason(int width, int height, qint64 blocks, qint64 fileBytes);

// A PNG file (its eight-byte signature, then chunks of length, type, data and CRC) one of whose
// chunks claims more bytes than remain in the file; nothing for any other file.
std::optional<PictureDataRefusal> pngChunkRefusal(const QByteArray& bytes);
// A JPEG file whose frame declares more blocks than its data can code; nothing for any other.
std::optional<PictureDataRefusal> jpegDataRefusal(const QByteArray& bytes);

// Which formats a path takes a picture file as.
enum class PictureFormats {
    // Any format Qt reads, chosen from the content.
    Any,
    // JPEG alone: a file taken as JPEG is decoded as one, never as what its bytes look like.
    JpegOnly,
};

// JpegOnly for a file named as a JPEG one (.jpg, .jpeg or .jpe, any case), Any otherwise.
PictureFormats pictureFormatsForName(const QString& fileName);

// The check every path makes before it decodes a picture's bytes, and the format to decode them
// as.
struct PictureDecodePlan {
    // The format the reader is held to; empty: chosen from the content (none that is checked).
    QByteArray format;
    std::optional<PictureDataRefusal> refusal;
};
PictureDecodePlan planPictureDecode(const QByteArray& bytes, PictureFormats formats);

// Holds `reader` to the plan's format (never another one found from the content), or lets it
// choose the format from the content when the plan names none.
void holdReaderToPlan(QImageReader& reader, const PictureDecodePlan& plan);

// A picture decoded whole from `bytes` after the check (as `format` when given, else as what its
// bytes look like); a null picture when it does not decode or is refused, the refusal's reason
// said in the log.
QImage decodeCheckedPicture(const QByteArray& bytes, const char* format = nullptr);

} // namespace orvanta
