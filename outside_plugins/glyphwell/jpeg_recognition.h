#pragma once

#include "outside_plugins/glyphwell/text_recognizer.h"

#include <QByteArray>
#include <QImageIOHandler>
#include <QSize>

namespace tesseract {
class TessBaseAPI;
}

namespace orvanta {

// Reads a JPEG page photographed for its name: decoded once at the size where its smallest print
// shows (within a bound on its pixels), its paper flattened and its rules whitened out, read
// first at its reduced size, where the engine reads large print best, and, where that found
// nothing that may be a name, looked at again at the size it was decoded at, each line of the
// second look taking the place of the first's only where it reads better. Lines too small to be
// read well, and name lines read from a picture reduced more than needed, are then read again
// closer, within a budget, from one more decode.
RecognizedText recognizeJpeg(tesseract::TessBaseAPI* api, const QByteArray& bytes, QSize stored,
                             QImageIOHandler::Transformations transformation, int maxJpegSidePx,
                             ReadingWork& work);

} // namespace orvanta
