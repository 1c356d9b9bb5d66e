#pragma once

#include "outside_plugins/glyphwell/page_line.h"

#include <QPointF>
#include <QRect>
#include <QSizeF>

#include <algorithm>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace orvanta {

// Where a picture given to the engine lies on the upright page: it shows the part of the page
// from `origin` on, each of its pixels covering `scale` pixels of the page.
struct Placement {
    QPointF origin;
    QSizeF scale{1, 1};
};

// Recognises the part of the picture the engine holds that its rectangle covers, and answers the
// lines it read there, placed on the page.
std::vector<PageLine> recognizedLines(tesseract::TessBaseAPI* api, const Placement& placement);

// A row of text, or a part of one, as the engine's layout analysis finds it: its box, and the
// height of its print (what the box's height is but for the row's slant).
struct LaidOutRow {
    QRect box;
    int printHeightPx = 0;

    // Its width in heights of its print: what the engine's recognition time grows with.
    qreal widths() const { return qreal(box.width()) / std::max(1, printHeightPx); }
};

// The rows of text the engine finds in the picture it holds, in reading order, taking the picture
// as one block: several times cheaper than its full layout analysis, whose search for columns
// grows with the print on the page (a second of a core for a page full of text). A row whose
// words stand far apart (a form's cells, a letterhead's columns) is given as its parts.
std::vector<LaidOutRow> laidOutRows(tesseract::TessBaseAPI* api);

} // namespace orvanta
