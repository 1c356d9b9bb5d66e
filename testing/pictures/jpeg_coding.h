#pragma once

#include <QByteArray>
#include <QImage>

namespace orvanta::testing {

// How a test's JPEG file is coded: the codings and scan layouts that encoders other than Qt's
// write (and that a reader must take or refuse).
struct JpegCoding {
    enum class Colours {
        YCbCr, // colour, chroma halved both ways, as cameras write it
        Grey,
        // Inks stored inverted as photo software writes them (255 is no ink), grey tones printed
        // in black ink alone.
        Cmyk,
    };
    Colours colours = Colours::YCbCr;
    int quality = 90;
    bool progressive = false;
    // Arithmetic coding instead of Huffman coding.
    bool arithmetic = false;
    // Colour kept at full resolution (4:4:4) instead of halved both ways.
    bool fullChroma = false;
    // Sequential, but each component in a scan of its own instead of all in one.
    bool scanPerComponent = false;
    // Progressive with exactly this many scans (at least 65 for grey, 191 for colours): every
    // AC coefficient in a band of its own, the luma's sent in ever finer bits. 0: the usual
    // ten-scan progression.
    int progressiveScans = 0;
};

// The picture coded as asked; empty when encoding failed.
QByteArray encodeJpeg(const QImage& picture, const JpegCoding& coding = {});

// The picture as a CMYK JPEG file.
QByteArray cmykJpegBytes(const QImage& picture, int quality = 90);

// The file with its frame header declaring `width` x `height` pixels, its data unchanged.
QByteArray withDeclaredSize(QByteArray jpeg, int width, int height);

} // namespace orvanta::testing
