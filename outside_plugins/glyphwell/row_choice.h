#pragma once

#include "outside_plugins/glyphwell/engine_lines.h"
#include "outside_plugins/glyphwell/glyphwell_export.h"
#include "outside_plugins/glyphwell/reading_budget.h"

#include <QSize>

#include <vector>

namespace orvanta {

// Which rows of a picture are recognised first.
enum class RowOrder {
    // A look at a page: rows as wide as a name before wider ones, from the top down.
    LikeliestNames,
    // A line read again closer, in the middle of the part of the page around it: the rows
    // nearest the middle first.
    NearestTheMiddle,
};

// The rows found in a picture that the engine can read there: a "row" taller than a third of a
// page is a texture, not print, one whose print is a few pixels high is too small to read at
// that size, and one narrower than it is high an edge or a rule, not a word.
std::vector<LaidOutRow> printRows(std::vector<LaidOutRow> rows, QSize picture, RowOrder order);

// Which rows a look at a page did not recognise: those whose print is too small for the engine
// at that size, or any (the rows its layout passed over).
enum class UnreadPrint {
    TooSmallOnly,
    Any,
};

// The rows of a look at a page that are as short as a name and that it did not recognise, from
// the top down, at most three: they are read closer.
GLYPHWELL_EXPORT std::vector<LaidOutRow> nameRowsLeftUnread(const std::vector<LaidOutRow>& rows,
                                                            QSize picture, UnreadPrint print);

// The rows to recognise within `share`, in that order, from the top down. A row wider than what
// is left of the share is passed over for the next ones.
std::vector<LaidOutRow> rowsWithinShare(std::vector<LaidOutRow> rows, QSize picture, RowOrder order,
                                        const RowShare& share);

} // namespace orvanta
