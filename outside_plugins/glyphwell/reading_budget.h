#pragma once

#include "outside_plugins/glyphwell/text_recognizer.h"

#include <QtGlobal>

namespace orvanta {

// What the engine may recognise of one picture it is given: rows of text, and their widths in
// heights of their print. The engine's time grows with the text it recognises, not with the pixels:
// a 24-megapixel page of 9-point print recognised whole at a quarter takes it 19 s, a row of a name
// a hundredth of a second.
struct RowShare {
    int rows = 0;
    qreal widths = 0;
};

// Each look at the whole page (the first and the closer second one) recognises at most this of
// it; each reading of a line again closer, this of the part of the page around it. At most
// kMaxCloserReadings lines are read again, each twice (at two sizes), of kMaxCloserPixels given
// to the engine in all, from one more decode of at most kMaxCloserBandPixels. A page gives the
// engine at most kMaxEnginePictures pictures, those it is only asked to lay out included: the
// closer readings take what the looks left. So it recognises at most 32 rows 420 heights wide in
// all, whatever the page holds: a page of scattered words or dense print costs what a name page
// costs.
inline constexpr RowShare kWholeLookShare{10, 120};
inline constexpr RowShare kCloserReadingShare{2, 30};
inline constexpr int kMaxCloserReadings = 3;
inline constexpr qint64 kMaxCloserPixels = 2'000'000;
inline constexpr qint64 kMaxCloserBandPixels = 25'000'000;
inline constexpr int kMaxEnginePictures = 8;

// Any other picture (a window capture, a page saved as PNG) is read in one look, within what a
// JPEG page may have recognised in all: whole when its rows fit, else its likeliest name rows.
inline constexpr RowShare kWholePictureShare{32, 420};

} // namespace orvanta
