/*
 * Turns what the Tesseract engine finds in its current picture into lines or rows.
 * recognizedLines() runs the full recognition and walks it symbol by symbol, collecting letter
 * heights until the next line begins, and places its lines on the page. laidOutRows() runs only
 * the layout analysis, walks it word by word and answers in the picture's own pixels.
 */
#include "outside_plugins/glyphwell/engine_lines.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace orvanta {

namespace {

// Sorts its own copy. An even count gives the upper of the two middle values: 10 and 12 give 12.
qreal median(std::vector<int> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The height of a line's capitals, from the letters whose height is that of a capital (or of a
// small letter without ascender, scaled as print scales it), else from the line's own height.
qreal capHeightOf(const std::vector<int>& capitals, const std::vector<int>& smallLetters,
                  int lineHeightPx)
{
    if (!capitals.empty()) {
        return median(capitals);
    }
    // Small letters 10 px high give capitals of 14 px; with no usable letter at all, a line box of
    // 27 px gives 20.
    if (!smallLetters.empty()) {
        return median(smallLetters) * 1.4;
    }
    return lineHeightPx / 1.35;
}

// Words further apart than this many row heights are in parts of a row of their own.
constexpr qreal kMaxWordGapRowHeights = 2;

} // namespace

std::vector<PageLine> recognizedLines(tesseract::TessBaseAPI* api, const Placement& placement)
{
    std::vector<PageLine> lines;
    // Recognize() answers 0 on success. The caller owns the iterator; a failed recognition leaves
    // it null and the answer empty.
    const std::unique_ptr<tesseract::ResultIterator> symbols(
        api->Recognize(nullptr) == 0 ? api->GetIterator() : nullptr);
    std::vector<int> capitals;
    std::vector<int> smallLetters;
    int lineHeightPx = 0;
    // Works on the last line pushed, so it must run before the next line is added and once more
    // after the walk.
    const auto closeLine = [&] {
        if (!lines.empty()) {
            const qreal readCapPx = capHeightOf(capitals, smallLetters, lineHeightPx);
            lines.back().readCapHeightPx = readCapPx;
            lines.back().capHeightPx = readCapPx * placement.scale.height();
        }
        capitals.clear();
        smallLetters.clear();
    };
    // J and Q are left out, as their tails drop below the baseline in many typefaces. Accented
    // capitals are not counted either, since the accent would add to the height.
    static const QString kCapitalHeight = QStringLiteral("ABCDEFGHIKLMNOPRSTUVWXYZ0123456789");
    static const QString kSmallLetterHeight = QStringLiteral("acemnorsuvwxz");
    if (symbols) {
        do {
            if (symbols->Empty(tesseract::RIL_SYMBOL)) {
                // In a do-while loop this jumps to the condition, so the walk still moves on to
                // the next symbol.
                continue;
            }
            int left = 0;
            int top = 0;
            int right = 0;
            int bottom = 0;
            if (symbols->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                closeLine();
                const std::unique_ptr<char[]> text(symbols->GetUTF8Text(tesseract::RIL_TEXTLINE));
                symbols->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
                lineHeightPx = bottom - top;
                const QSizeF scale = placement.scale;
                PageLine line;
                line.text = text ? withDiaeresisReadOnce(QString::fromUtf8(text.get()).trimmed())
                                 : QString();
                // With an origin at x 100 and a scale of 2, a line starting at pixel 30 lies at
                // 160 on the page.
                line.box = QRectF(placement.origin.x() + left * scale.width(),
                                  placement.origin.y() + top * scale.height(),
                                  (right - left) * scale.width(), (bottom - top) * scale.height());
                line.confidence = symbols->Confidence(tesseract::RIL_TEXTLINE);
                lines.push_back(line);
            }
            const std::unique_ptr<char[]> symbol(symbols->GetUTF8Text(tesseract::RIL_SYMBOL));
            const QString letter = symbol ? QString::fromUtf8(symbol.get()) : QString();
            if (letter.size() == 1 &&
                symbols->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom)) {
                if (kCapitalHeight.contains(letter.at(0))) {
                    capitals.push_back(bottom - top);
                } else if (kSmallLetterHeight.contains(letter.at(0))) {
                    smallLetters.push_back(bottom - top);
                }
            }
        } while (symbols->Next(tesseract::RIL_SYMBOL));
    }
    closeLine();
    // Empty lines go only now: dropped during the walk, they would leave closeLine() writing its
    // heights to the line before.
    std::erase_if(lines, [](const PageLine& line) { return line.text.isEmpty(); });
    return lines;
}

std::vector<LaidOutRow> laidOutRows(tesseract::TessBaseAPI* api)
{
    std::vector<LaidOutRow> rows;
    api->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    const std::unique_ptr<tesseract::PageIterator> words(api->AnalyseLayout());
    // Reset before the null check, so that both ways out leave the engine in automatic mode,
    // whatever mode it had before.
    api->SetPageSegMode(tesseract::PSM_AUTO);
    if (!words) {
        return rows;
    }
    // The words of a row, each part of it apart where the gap between two words is wider than
    // kMaxWordGapRowHeights of its print: the cells of a form or a table, the columns of a
    // letterhead.
    int printHeightPx = 0;
    bool inLine = false;
    LaidOutRow part;
    const auto closePart = [&] {
        if (!part.box.isNull()) {
            rows.push_back(part);
        }
        part = LaidOutRow{};
    };
    do {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        if (words->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
            closePart();
            // Words of a row whose box cannot be measured are skipped, as there is no print height
            // to judge their gaps by.
            inLine = words->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
            // A row that slants is as high as its print plus its slant.
            int x1 = 0;
            int y1 = 0;
            int x2 = 0;
            int y2 = 0;
            const int slantPx = words->Baseline(tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2)
                                    ? std::abs(y2 - y1)
                                    : 0;
            // A box 40 px high whose baseline shifts by 12 px holds print of 28 px. The minimum of
            // 1 keeps a steep slant from giving zero or less.
            printHeightPx = std::max(1, bottom - top - slantPx);
        }
        if (!inLine || words->Empty(tesseract::RIL_WORD) ||
            !words->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom)) {
            continue;
        }
        // The engine's right and bottom edges lie just past the word, while QRect's corners belong
        // to it: edges 10 and 50 give a width of 40.
        const QRect word(QPoint(left, top), QPoint(right - 1, bottom - 1));
        // With print 20 px high the limit is 40: after a part ending at 49, a word at 85 joins it
        // and one at 100 starts a new part.
        if (!part.box.isNull() &&
            word.left() - part.box.right() > kMaxWordGapRowHeights * printHeightPx) {
            closePart();
        }
        part.box = part.box.isNull() ? word : part.box | word;
        // Set for each word because closePart() clears it; every part of a row gets the height of
        // the whole row.
        part.printHeightPx = printHeightPx;
    } while (words->Next(tesseract::RIL_WORD));
    closePart();
    return rows;
}

} // namespace orvanta
