#pragma once

#include "outside_plugins/glyphwell/text_recognizer.h"

#include <QImage>

namespace tesseract {
class TessBaseAPI;
}

namespace orvanta {

// A picture with more pixels than a screen of 3840 x 2160 shows is a photograph (a page a phone
// saved as PNG), not a window capture: its print is as large as the page's framing makes it.
bool isPhotographSized(QSize size);

// Reads a photographed page that is no JPEG file, decoded whole (8-bit grey, upright) as a JPEG
// page is read: its paper flattened and its rules whitened out, read first with its longer side
// within kMaxJpegReadSidePx, where the engine reads large print best, and, where that found
// nothing that may be a name, looked at again halved until it fits the pixels a JPEG page is
// looked at with, each line of the second look taking the place of the first's only where it
// reads better.
RecognizedText recognizePhotographedPicture(tesseract::TessBaseAPI* api, const QImage& grey,
                                            ReadingWork& work);

} // namespace orvanta
