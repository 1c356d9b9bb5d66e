#pragma once

#include "outside_plugins/glyphwell/engine_lines.h"
#include "outside_plugins/glyphwell/reading_budget.h"
#include "outside_plugins/glyphwell/row_choice.h"

#include <QImage>

#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace orvanta {

// Reads a part of a page photographed for its name (8-bit grey, upright) and answers its lines
// from the top down: its rows of print are found, and those that `order` puts first within
// `share` are recognised, each on its own.
std::vector<PageLine> readNameLines(tesseract::TessBaseAPI* api, const QImage& picture,
                                    const Placement& placement, RowOrder order,
                                    const RowShare& share, ReadingWork& work);

// Reads all of a picture (a window capture, whose text is at the screen's size).
std::vector<PageLine> readAllLines(tesseract::TessBaseAPI* api, const QImage& picture,
                                   ReadingWork& work);

} // namespace orvanta
