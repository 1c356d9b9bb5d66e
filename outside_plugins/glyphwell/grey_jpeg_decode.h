#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <cstdint>

namespace orvanta {

// The most scans a progressive file may hold: far more than encoders write (libjpeg's own
// progression has 10, cameras and photo software about as many), and a bound on the time its
// decode takes, each scan being a pass over the page's blocks: a 24-megapixel page of this many
// scans is read in about 2 s of a core, where one of 200 takes over 3 s and one of 500 twice that.
// A file of more scans is refused with the reason (said in the log) once its next scan begins.
inline constexpr int kMaxJpegScans = 64;

// The memory the JPEG decodes of all reader threads take together, at most. A progressive or
// multi-scan file keeps every coefficient of the picture while its scans are read, 2 bytes a
// sample of each component: a 50-megapixel progressive CMYK page, the largest the mass import
// takes in the costliest coding, keeps 400 MB, and the budget holds that with room beside it for
// the small decodes of the other readers (a page of one scan takes a few MB). A decode waits
// while the others hold too much; a tiny file that only declares a picture needing more than the
// whole budget (a 10000 x 10000 progressive CMYK one: 800 MB) is refused before the memory is
// touched.
inline constexpr std::int64_t kJpegDecodeBudgetBytes = std::int64_t(512) * 1024 * 1024;

// Decodes a JPEG file's bytes straight to 8-bit grey at 1/`reduction` of its size, `reduction`
// being 1, 2, 4 or 8 (the DCT scaling gives the sides rounded up). A YCbCr, grey or RGB file
// gives its luma (the colour parts are never turned into pixels); a CMYK or YCCK file, stored
// with inverted inks as photo software writes it, gives the luma of its colours.
//
// Gives a picture only when every row comes from the file's data, whatever the coding (Huffman
// or arithmetic, sequential in one scan or several, progressive). Warnings that leave every row
// decoded do not matter: stray bytes before a marker, scan parameters libjpeg tolerates, an
// unknown JFIF version, or an end-of-image marker missing after the last scan. A fatal error, or
// data that ends before the last row (in a file of several scans: before each component's last
// scan is complete), gives none, and the decode stops as soon as a scan's data runs short; so
// does a progressive file of more than kMaxJpegScans scans, or one whose decode would take more
// than kJpegDecodeBudgetBytes (both said in the log). "Runs short" is judged by what the decoder
// needed: blank rows at the bottom of a progressive or arithmetic-coded page take no bytes, and
// a file whose data ends there is whole.
//
// A reading that asks for several pictures of one file keeps a GreyJpegPage instead, which reads
// a progressive file's scans once for all of them.
QImage decodeJpegToGrey(const QByteArray& bytes, int reduction);

// Decodes only `storedRect` (in the file's full-size pixels, before any orientation tag turns
// the picture) at 1/`reduction`, for bytes that decodeJpegToGrey has already found whole: the
// rows above it are skipped, the columns beside it left out, and nothing below it is read. The
// picture covers the part of the rectangle that lies inside the file's picture, rounded out to
// whole pixels of the reduced size. None when the bytes do not decode.
QImage decodeJpegRegionToGrey(const QByteArray& bytes, const QRect& storedRect, int reduction);

// The grey picture reduced `factor` times both ways, each pixel the mean of the block it covers
// (blocks at the right and bottom edges may be smaller). A picture decoded at a quarter and
// reduced this way by 2 is, but for rounding, the one the DCT scaling gives at an eighth, each of
// whose pixels is the mean of its block.
QImage reducedGrey(const QImage& grey, int factor);

} // namespace orvanta
