#include "outside_plugins/glyphwell/line_reader.h"

#include "outside_plugins/glyphwell/print_skew.h"
#include "outside_plugins/glyphwell/row_choice.h"

#include <tesseract/baseapi.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvanta {

namespace {

thread_local int t_picturesGiven = 0;

bool givenToTheEngine(tesseract::TessBaseAPI* api, const QImage& picture, ReadingWork& work)
{
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) {
        return false;
    }
    ++t_picturesGiven;
    ++work.engineReadings;
    work.enginePixels += qint64(picture.width()) * picture.height();
    api->SetImage(picture.constBits(), picture.width(), picture.height(), 1,
                  static_cast<int>(picture.bytesPerLine()));
    return true;
}

// A row not recognised in this picture, placed on the page with no text, for a closer look.
PageLine unreadLine(const LaidOutRow& row, const Placement& placement)
{
    PageLine line;
    line.box = QRectF(placement.origin.x() + row.box.left() * placement.scale.width(),
                      placement.origin.y() + row.box.top() * placement.scale.height(),
                      row.box.width() * placement.scale.width(),
                      row.box.height() * placement.scale.height());
    line.readCapHeightPx = row.printHeightPx;
    line.capHeightPx = row.printHeightPx * placement.scale.height();
    line.unread = true;
    return line;
}

// Print slanting less than this is read as it lies: the engine reads it as well as level print.
constexpr qreal kLeastStraightenedSkewDegrees = 3.5;

// A page on which the engine's layout finds this few rows is looked at again without them.
constexpr std::size_t kMaxRowsLookedPast = 4;

// The rows the engine's layout finds in a picture, and those it finds once they are whitened.
struct RowsAndRowsPastThem {
    std::vector<LaidOutRow> found;
    std::vector<LaidOutRow> past;
};

RowsAndRowsPastThem rowsAndRowsPastThem(tesseract::TessBaseAPI* api, const QImage& picture,
                                        const std::vector<LaidOutRow>* laidOut, ReadingWork& work)
{
    RowsAndRowsPastThem rows;
    if (laidOut != nullptr) {
        rows.found = *laidOut;
    } else if (givenToTheEngine(api, picture, work)) {
        rows.found = laidOutRows(api);
    }
    const std::vector<LaidOutRow>& found = rows.found;
    if (found.empty() || found.size() > kMaxRowsLookedPast) {
        return rows;
    }
    QImage without = picture.copy();
    for (const LaidOutRow& row : found) {
        const int margin = std::max(2, row.printHeightPx / 2);
        const QRect covered = row.box.adjusted(-margin, -margin, margin, margin) & without.rect();
        for (int y = covered.top(); y <= covered.bottom(); ++y) {
            std::fill_n(without.scanLine(y) + covered.left(), covered.width(), uchar(255));
        }
    }
    givenToTheEngine(api, without, work);
    rows.past = laidOutRows(api);
    return rows;
}

// Recognises the rows of `laidOut` (found in the picture the engine holds) that `order` puts
// first within `share`, each on its own, so that the cells of a form it crosses are lines of
// their own again.
std::vector<PageLine> recognizedRows(tesseract::TessBaseAPI* api, const QImage& picture,
                                     const Placement& placement, std::vector<LaidOutRow> laidOut,
                                     RowOrder order, const RowShare& share, ReadingWork& work)
{
    std::vector<PageLine> lines;
    const std::vector<LaidOutRow> rows = printRows(std::move(laidOut), picture.size(), order);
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
    return lines;
}

// Reads the rows of print of a picture as they lie in it.
std::vector<PageLine> readLevelNameLines(tesseract::TessBaseAPI* api, const QImage& picture,
                                         const Placement& placement, RowOrder order,
                                         const RowShare& share, ReadingWork& work,
                                         std::vector<LaidOutRow>* laidOut)
{
    if (!givenToTheEngine(api, picture, work)) {
        return {};
    }
    std::vector<LaidOutRow> rows = laidOutRows(api);
    if (laidOut != nullptr) {
        *laidOut = rows;
    }
    std::vector<PageLine> lines =
        recognizedRows(api, picture, placement, std::move(rows), order, share, work);
    // Drops the engine's copy of the picture and its results until the next call.
    api->Clear();
    return lines;
}

} // namespace

int picturesGivenToTheEngineOnThisThread()
{
    return t_picturesGiven;
}

std::vector<PageLine> readNameLines(tesseract::TessBaseAPI* api, const QImage& picture,
                                    const Placement& placement, RowOrder order,
                                    const RowShare& share, ReadingWork& work,
                                    std::vector<LaidOutRow>* laidOut)
{
    const qreal skewDegrees = printSkewDegrees(picture);
    if (std::abs(skewDegrees) < kLeastStraightenedSkewDegrees) {
        return readLevelNameLines(api, picture, placement, order, share, work, laidOut);
    }
    // Read straightened, then placed where they lie on the page.
    const StraightenedPicture straight = straightened(picture, skewDegrees);
    std::vector<PageLine> lines =
        readLevelNameLines(api, straight.picture, Placement{}, order, share, work, laidOut);
    if (laidOut != nullptr) {
        // The rows as they lie in the picture given, each the box around its turned one.
        for (LaidOutRow& row : *laidOut) {
            row.box = straight.toOriginal.mapRect(QRectF(row.box)).toAlignedRect() & picture.rect();
        }
    }
    const QSizeF scale = placement.scale;
    for (PageLine& line : lines) {
        const QRectF inPicture = straight.toOriginal.mapRect(line.box);
        line.box = QRectF(placement.origin.x() + inPicture.left() * scale.width(),
                          placement.origin.y() + inPicture.top() * scale.height(),
                          inPicture.width() * scale.width(), inPicture.height() * scale.height());
        line.capHeightPx = line.readCapHeightPx * scale.height();
    }
    sortByTop(lines);
    return lines;
}

std::vector<PageLine> unreadNameRows(tesseract::TessBaseAPI* api, const QImage& picture,
                                     const Placement& placement,
                                     const std::vector<LaidOutRow>* laidOut, ReadingWork& work)
{
    std::vector<PageLine> lines;
    if (picture.isNull()) {
        return lines;
    }
    const RowsAndRowsPastThem rows = rowsAndRowsPastThem(api, picture, laidOut, work);
    // The rows the layout passed over were not recognised, however large their print.
    std::vector<LaidOutRow> unread =
        nameRowsLeftUnread(rows.found, picture.size(), UnreadPrint::TooSmallOnly);
    const std::vector<LaidOutRow> past =
        nameRowsLeftUnread(rows.past, picture.size(), UnreadPrint::Any);
    unread.insert(unread.end(), past.begin(), past.end());
    for (const LaidOutRow& row : unread) {
        lines.push_back(unreadLine(row, placement));
    }
    api->Clear();
    return lines;
}

std::vector<PageLine> readAllLines(tesseract::TessBaseAPI* api, const QImage& picture,
                                   const RowShare& share, ReadingWork& work)
{
    std::vector<PageLine> lines;
    if (!givenToTheEngine(api, picture, work)) {
        return lines;
    }
    std::vector<LaidOutRow> rows = laidOutRows(api);
    qreal widths = 0;
    for (const LaidOutRow& row : rows) {
        widths += row.widths();
    }
    if (rows.size() > static_cast<std::size_t>(share.rows) || widths > share.widths) {
        lines = recognizedRows(api, picture, Placement{}, std::move(rows), RowOrder::LikeliestNames,
                               share, work);
    } else {
        // The whole picture again, so that the engine lays it out in full as it reads it.
        api->SetRectangle(0, 0, picture.width(), picture.height());
        lines = recognizedLines(api, Placement{});
        for (const PageLine& line : lines) {
            ++work.recognizedRows;
            work.recognizedRowWidths += line.box.width() / std::max(1.0, line.box.height());
        }
    }
    api->Clear();
    return lines;
}

} // namespace orvanta
