#include "outside_plugins/glyphwell/row_choice.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// A row of a name alone is at most this many heights of its print wide, one of two to six words
// at most kShortRowWidths.
constexpr qreal kNameRowWidths = 18;
constexpr qreal kShortRowWidths = 30;
// Print lower than this is too small for the engine to find its letters (capitals of about 6
// px): it is left to a closer look.
constexpr int kMinReadablePrintHeightPx = 8;
// Print lower than this in a look at a page is grain or a rule's remains, not a name.
constexpr int kMinUnreadPrintHeightPx = 4;
// At most this many rows too small to read are read closer.
constexpr std::size_t kMaxRowsTooSmall = 3;

bool aTexture(const LaidOutRow& row, QSize picture)
{
    return row.box.height() * 3 > picture.height();
}

} // namespace

std::vector<LaidOutRow> printRows(std::vector<LaidOutRow> rows, QSize picture, RowOrder order)
{
    const bool wholePage = order == RowOrder::LikeliestNames;
    std::erase_if(rows, [&picture, wholePage](const LaidOutRow& row) {
        return (wholePage && aTexture(row, picture)) ||
               row.printHeightPx < kMinReadablePrintHeightPx || row.box.width() < row.printHeightPx;
    });
    return rows;
}

std::vector<LaidOutRow> nameRowsLeftUnread(const std::vector<LaidOutRow>& rows, QSize picture,
                                           UnreadPrint print)
{
    std::vector<LaidOutRow> small;
    for (const LaidOutRow& row : rows) {
        if (!aTexture(row, picture) &&
            (print == UnreadPrint::Any || row.printHeightPx < kMinReadablePrintHeightPx) &&
            row.printHeightPx >= kMinUnreadPrintHeightPx && row.box.width() >= row.printHeightPx &&
            row.widths() <= kNameRowWidths) {
            small.push_back(row);
        }
    }
    std::stable_sort(small.begin(), small.end(), [](const LaidOutRow& a, const LaidOutRow& b) {
        return a.box.top() < b.box.top();
    });
    if (small.size() > kMaxRowsTooSmall) {
        small.resize(kMaxRowsTooSmall);
    }
    return small;
}

std::vector<LaidOutRow> rowsWithinShare(std::vector<LaidOutRow> rows, QSize picture, RowOrder order,
                                        const RowShare& share)
{
    if (order == RowOrder::LikeliestNames) {
        // A name of two to four words is a few heights wide; a line of running text, or a
        // name with what goes before it, is wider.
        const auto tier = [](const LaidOutRow& row) {
            return row.widths() <= kNameRowWidths ? 0 : row.widths() <= kShortRowWidths ? 1 : 2;
        };
        std::stable_sort(rows.begin(), rows.end(),
                         [&tier](const LaidOutRow& a, const LaidOutRow& b) {
                             if (tier(a) != tier(b)) {
                                 return tier(a) < tier(b);
                             }
                             return a.box.top() < b.box.top();
                         });
    } else {
        const QPointF middle(picture.width() / 2.0, picture.height() / 2.0);
        const auto distance = [&middle](const LaidOutRow& row) {
            return std::abs(QRectF(row.box).center().y() - middle.y());
        };
        std::stable_sort(rows.begin(), rows.end(),
                         [&distance](const LaidOutRow& a, const LaidOutRow& b) {
                             return distance(a) < distance(b);
                         });
    }
    std::vector<LaidOutRow> chosen;
    qreal spent = 0;
    for (const LaidOutRow& row : rows) {
        if (chosen.size() == static_cast<std::size_t>(share.rows)) {
            break;
        }
        if (spent + row.widths() > share.widths) {
            continue;
        }
        spent += row.widths();
        chosen.push_back(row);
    }
    std::stable_sort(chosen.begin(), chosen.end(), [](const LaidOutRow& a, const LaidOutRow& b) {
        return a.box.top() < b.box.top();
    });
    return chosen;
}

} // namespace orvanta
