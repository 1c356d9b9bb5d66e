#include "outside_plugins/glyphwell/line_reader.h"

#include "outside_plugins/glyphwell/row_choice.h"

#include <tesseract/baseapi.h>

#include <algorithm>

namespace orvanta {

namespace {

bool givenToTheEngine(tesseract::TessBaseAPI* api, const QImage& picture, ReadingWork& work)
{
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) {
        return false;
    }
    ++work.engineReadings;
    work.enginePixels += qint64(picture.width()) * picture.height();
    api->SetImage(picture.constBits(), picture.width(), picture.height(), 1,
                  static_cast<int>(picture.bytesPerLine()));
    return true;
}

} // namespace

std::vector<PageLine> readNameLines(tesseract::TessBaseAPI* api, const QImage& picture,
                                    const Placement& placement, RowOrder order,
                                    const RowShare& share, ReadingWork& work)
{
    std::vector<PageLine> lines;
    if (!givenToTheEngine(api, picture, work)) {
        return lines;
    }
    const std::vector<LaidOutRow> rows = printRows(laidOutRows(api), picture.size(), order);
    // Each row chosen is laid out on its own, so that the cells of a form it crosses are lines
    // of their own again.
    for (const LaidOutRow& row : rowsWithinShare(rows, picture.size(), order, share)) {
        const int margin = std::max(2, row.printHeightPx / 2);
        const QRect around = row.box.adjusted(-margin, -margin, margin, margin) & picture.rect();
        api->SetRectangle(around.left(), around.top(), around.width(), around.height());
        const std::vector<PageLine> read = recognizedLines(api, placement);
        lines.insert(lines.end(), read.begin(), read.end());
        ++work.recognizedRows;
        work.recognizedRowWidths += row.widths();
    }
    sortByTop(lines);
    // Drops the engine's copy of the picture and its results until the next call.
    api->Clear();
    return lines;
}

std::vector<PageLine> readAllLines(tesseract::TessBaseAPI* api, const QImage& picture,
                                   ReadingWork& work)
{
    std::vector<PageLine> lines;
    if (!givenToTheEngine(api, picture, work)) {
        return lines;
    }
    lines = recognizedLines(api, Placement{});
    for (const PageLine& line : lines) {
        ++work.recognizedRows;
        work.recognizedRowWidths += line.box.width() / std::max(1.0, line.box.height());
    }
    api->Clear();
    return lines;
}

} // namespace orvanta
