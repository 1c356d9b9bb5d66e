#pragma once

#include "outside_plugins/glyphwell/jpeg_page.h"
#include "outside_plugins/glyphwell/page_line.h"
#include "outside_plugins/glyphwell/text_recognizer.h"

#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace orvanta {

// Reads again, closer, the lines of `lines` whose letters were read too small to be read well, and
// the name lines read at another size than the one where the engine keeps accents best, within a
// fixed budget: the likeliest names first, each in a part of the page no larger than its
// print needs, all of them from one decode of the rows they span at the finest halving they
// need. Each closer reading takes the place of the line where it replaces it.
std::vector<PageLine> readSmallPrintCloser(tesseract::TessBaseAPI* api, const JpegPage& page,
                                           std::vector<PageLine> lines, ReadingWork& work);

} // namespace orvanta
