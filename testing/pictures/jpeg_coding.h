#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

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
        // The same inks with their colours stored as luma and chroma (Adobe's YCCK).
        Ycck,
        // Red, green and blue stored as they are (an Adobe marker says so).
        Rgb,
    };
    Colours colours = Colours::YCbCr;
    int quality = 90;
    bool progressive = false;
    // With `progressive`: the DC and AC coefficients sent first with their low bits left out and
    // then refined bit by bit (successive approximation, as libjpeg's usual progression does);
    // false: each band of coefficients sent whole in one scan (spectral selection alone).
    bool refinementScans = true;
    // Arithmetic coding instead of Huffman coding.
    bool arithmetic = false;
    // Colour kept at full resolution (4:4:4) instead of halved both ways.
    bool fullChroma = false;
    // Each component's sampling factors as cjpeg's -sample writes them ("2x1,1x1,1x1": the luma
    // sampled twice as finely across as the chroma); empty: libjpeg's defaults (or fullChroma's).
    QString sampling;
    // A restart marker every this many MCUs; 0: none.
    int restartInterval = 0;
    // Sequential, but each component in a scan of its own instead of all in one; with
    // `progressive`, every scan of the progression carries one component (which lets the
    // components hold more blocks an MCU than a scan of them all may: 1x1,4x4,4x4).
    bool scanPerComponent = false;
    // Progressive with exactly this many scans (at least 3 for grey, 5 for colours, 6 for
    // inks): the DC of every component in one scan then refined, the AC coefficients of each
    // component in bands, one coefficient to a band once there are enough scans, and then the
    // luma's sent in ever finer bits. 0: the usual progression.
    int progressiveScans = 0;
};

// The picture coded as asked; empty when encoding failed.
QByteArray encodeJpeg(const QImage& picture, const JpegCoding& coding = {});

// The picture as a CMYK JPEG file.
QByteArray cmykJpegBytes(const QImage& picture, int quality = 90);

// The file with its frame header declaring `width` x `height` pixels, its data unchanged.
QByteArray withDeclaredSize(QByteArray jpeg, int width, int height);

// The file with its frame header declaring `horizontal` x `vertical` as the sampling factors
// of component `component` (0 the first), its data unchanged.
QByteArray withDeclaredSampling(QByteArray jpeg, int component, int horizontal, int vertical);

// libjpeg's own decode of a grey, YCbCr or RGB file at 1/`reduction` to its luma (grey), by its
// memory source and the same inverse DCT the reader uses; none for other files or when libjpeg
// fails.
QImage libjpegGreyDecode(const QByteArray& jpeg, int reduction);

} // namespace orvanta::testing
