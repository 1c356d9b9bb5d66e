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
// `share` are recognised, each on its own. `laidOut`, when given, receives the rows found.
std::vector<PageLine> readNameLines(tesseract::TessBaseAPI* api, const QImage& picture,
                                    const Placement& placement, RowOrder order,
                                    const RowShare& share, ReadingWork& work,
                                    std::vector<LaidOutRow>* laidOut = nullptr);

// The rows of a look at a page that are as short as a name but too small to read in it, as lines
// with no text for a closer look. The engine's layout passes over print far smaller than the
// page's main print beside it (a name under a date in large figures): on a page of a few rows, the
// rows past them are looked for with them whitened. Only the layout is asked for: nothing is
// recognised, and each picture laid out is counted in `work`. `laidOut`, when given, holds the
// rows a look at this same picture found, which are not looked for again.
std::vector<PageLine> unreadNameRows(tesseract::TessBaseAPI* api, const QImage& picture,
                                     const Placement& placement,
                                     const std::vector<LaidOutRow>* laidOut, ReadingWork& work);

// Reads a picture that is not a photographed page (a window capture, whose text is at the
// screen's size, or another picture file) in one look: all of it when its rows fit in `share`,
// else the rows that read likeliest as names within it.
std::vector<PageLine> readAllLines(tesseract::TessBaseAPI* api, const QImage& picture,
                                   const RowShare& share, ReadingWork& work);

} // namespace orvanta
