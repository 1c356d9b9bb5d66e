#include "outside_plugins/glyphwell/logo_removal.h"

#include "outside_plugins/glyphwell/grey_pixels.h"
#include "outside_plugins/glyphwell/ink_blots.h"
#include "outside_plugins/glyphwell/pixel_neighbours.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace orvanta {

namespace {

// Darker than this on a flattened page is ink, and darker than kBlurBelow the blur around it
// reaches within a kBlurMarkHeightFraction of a mark's height.
constexpr int kInkBelow = 200;
constexpr int kBlurBelow = 250;
constexpr int kBlurMarkHeightFraction = 10;
// Blots lower than this are grain, dots and accents, of no weight beside a mark.
constexpr int kLeastBlotHeightPx = 3;
// A mark is at least this high, as the lines it stands before are (kLeastLineHeightPx).
constexpr int kLeastMarkHeightPx = 8;
// A mark is about as wide as high (a ring, a square), and holds ink enough: a ring's pen, not a
// box's thin lines.
constexpr qreal kLeastMarkAspect = 0.7;
constexpr qreal kMostMarkAspect = 1.45;
constexpr qreal kLeastMarkInkShare = 0.3;
// The letters beside it are at least this share of its height, and the first of them begins
// within kMostGapMarkHeights of its height to its right, the next ones within a word's spacing.
constexpr qreal kLeastLetterShare = 0.3;
constexpr qreal kMostGapMarkHeights = 0.8;
constexpr qreal kMostLetterGapMarkHeights = 0.5;
constexpr int kLettersCompared = 4;
constexpr int kLeastLettersCompared = 2;
// It is higher than the letters after it by this much, reaching above and below them both by
// kLeastReachShare of their height (kLeastReachPx at least): centred on the line, where a
// letter stands on it.
constexpr qreal kLeastMarkOverLetters = 1.08;
constexpr qreal kLeastReachShare = 0.05;
constexpr qreal kLeastReachPx = 1.5;
// Lines lower than this are too coarse to tell a mark's reach from a letter's blur.
constexpr qreal kLeastLineHeightPx = 8;
// Its middle is the line's within this share of the line's height: a capital before a word in
// small letters stands on the line and reaches above it only.
constexpr qreal kMostOffCentreShare = 0.12;
// The letters of the line's common height are at most this much higher than its lowest.
constexpr qreal kMostCommonHeightOver = 1.15;
// A ring or a square reaches its top and its foot in its middle: the ink of its top and foot
// kEdgeRowShare of rows lies within this share of its width of its middle. A capital Q before
// small letters reaches below them with its tail, on one side.
constexpr qreal kMostEdgeOffMiddleShare = 0.12;
constexpr qreal kEdgeRowShare = 0.15;
// Letters the blur joined are at most this many mark heights wide.
constexpr int kWidestBlotMarkHeights = 8;

struct Blot {
    QRect box;
    int ink = 0;
    int start = 0;
};

std::vector<Blot> blotsOfInk(const GreyPixels& pixels)
{
    std::vector<Blot> blots;
    forEachInkBlot(pixels, kInkBelow, [&blots](const std::vector<int>& blot, const QRect& box) {
        if (box.height() >= kLeastBlotHeightPx) {
            blots.push_back(Blot{box, static_cast<int>(blot.size()), blot.front()});
        }
    });
    return blots;
}

bool mayBeAMark(const Blot& blot)
{
    const QRect& box = blot.box;
    const qreal aspect = qreal(box.width()) / box.height();
    return box.height() >= kLeastMarkHeightPx && aspect >= kLeastMarkAspect &&
           aspect <= kMostMarkAspect && blot.ink >= kLeastMarkInkShare * box.width() * box.height();
}

// Whether the ink of a blot's top rows and that of its foot's lie around its middle.
bool edgesInTheMiddle(const GreyPixels& pixels, const QRect& box)
{
    const int edgeRows = std::max(1, qRound(kEdgeRowShare * box.height()));
    const auto offMiddle = [&](int fromY, int toY) {
        qint64 columns = 0;
        qint64 ink = 0;
        for (int y = fromY; y <= toY; ++y) {
            const uchar* row = pixels.row(y);
            for (int x = box.left(); x <= box.right(); ++x) {
                if (row[x] < kInkBelow) {
                    columns += x;
                    ++ink;
                }
            }
        }
        const qreal middle = (box.left() + box.right()) / 2.0;
        return ink > 0 ? std::abs(qreal(columns) / ink - middle) : qreal(box.width());
    };
    const qreal most = kMostEdgeOffMiddleShare * box.width();
    return offMiddle(box.top(), box.top() + edgeRows - 1) <= most &&
           offMiddle(box.bottom() - edgeRows + 1, box.bottom()) <= most;
}

bool sideBySide(const QRect& a, const QRect& b)
{
    return a.top() <= b.bottom() && b.top() <= a.bottom();
}

// Whether the blot `mark` (of `blots`, sorted by their left edges) stands before a line of
// letters lower than itself, centred on them, with no print before it.
bool standsBeforeALine(const std::vector<Blot>& blots, const Blot& mark)
{
    const QRect& box = mark.box;
    const int markHeight = box.height();
    const auto byLeft = [](const Blot& blot, int left) {
        return blot.box.left() < left;
    };
    // Letters the blur joined into one blot start further left than a letter's width.
    const auto from = std::lower_bound(blots.begin(), blots.end(),
                                       box.left() - kWidestBlotMarkHeights * markHeight, byLeft);
    std::vector<QRect> letters;
    for (auto blot = from; blot != blots.end(); ++blot) {
        const QRect& other = blot->box;
        if (other.left() > box.right() + kMostGapMarkHeights * markHeight * kLettersCompared) {
            break;
        }
        if (&*blot == &mark || other.height() < kLeastLetterShare * markHeight ||
            !sideBySide(box, other)) {
            continue;
        }
        if (other.right() < box.left()) {
            if (box.left() - other.right() <= markHeight) {
                return false;
            }
            continue;
        }
        const int middle = (other.top() + other.bottom()) / 2;
        if (other.left() > box.right() && middle >= box.top() && middle <= box.bottom()) {
            letters.push_back(other);
        }
    }
    std::sort(letters.begin(), letters.end(),
              [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    int reachedRight = box.right();
    qreal gapAllowed = kMostGapMarkHeights * markHeight;
    std::vector<QRect> word;
    for (const QRect& letter : letters) {
        if (word.size() == static_cast<std::size_t>(kLettersCompared) ||
            letter.left() - reachedRight > gapAllowed) {
            break;
        }
        word.push_back(letter);
        reachedRight = std::max(reachedRight, letter.right());
        gapAllowed = kMostLetterGapMarkHeights * markHeight;
    }
    // The line is drawn by the word's letters of its common height, its capitals: an accent
    // joined to its letter, an ascender among small letters, are higher.
    int lowestLetter = markHeight;
    for (const QRect& letter : word) {
        lowestLetter = std::min(lowestLetter, letter.height());
    }
    std::erase_if(word, [lowestLetter](const QRect& letter) {
        return letter.height() > kMostCommonHeightOver * lowestLetter;
    });
    if (word.size() < static_cast<std::size_t>(kLeastLettersCompared)) {
        return false;
    }
    // The line's top and foot where the mark stands, along the slant of the letters' feet.
    const auto middleX = [](const QRect& rect) {
        return (rect.left() + rect.right()) / 2.0;
    };
    const qreal run = middleX(word.back()) - middleX(word.front());
    const qreal slant = run > 0 ? (word.back().bottom() - word.front().bottom()) / run : 0;
    qreal top = 0;
    qreal foot = 0;
    for (const QRect& letter : word) {
        const qreal shift = slant * (middleX(box) - middleX(letter));
        top += letter.top() + shift;
        foot += letter.bottom() + shift;
    }
    top /= static_cast<qreal>(word.size());
    foot /= static_cast<qreal>(word.size());
    const qreal lineHeight = foot - top + 1;
    const qreal reach = std::max(kLeastReachPx, kLeastReachShare * lineHeight);
    const qreal offCentre = std::abs((box.top() + box.bottom()) / 2.0 - (top + foot) / 2.0);
    return lineHeight >= kLeastLineHeightPx && markHeight >= kLeastMarkOverLetters * lineHeight &&
           box.top() <= top - reach && box.bottom() >= foot + reach &&
           offCentre <= kMostOffCentreShare * lineHeight;
}

// Whites out a mark's ink, then the grey blur around it within `around`, so that no pale outline
// of it is left beside the line. A letter beside it keeps its ink.
void whitenBlot(const GreyPixels& pixels, int start, const QRect& around)
{
    const int width = pixels.width;
    const int height = pixels.height;
    std::vector<int> blot{start};
    pixels.at(start % width, start / width) = 255;
    for (std::size_t next = 0; next < blot.size(); ++next) {
        forEachNeighbour(blot[next] % width, blot[next] / width, width, height,
                         [&](int nx, int ny) {
                             if (pixels.at(nx, ny) < kInkBelow) {
                                 pixels.at(nx, ny) = 255;
                                 blot.push_back(ny * width + nx);
                             }
                         });
    }
    std::vector<int> blur = std::move(blot);
    while (!blur.empty()) {
        const int at = blur.back();
        blur.pop_back();
        forEachNeighbour(at % width, at / width, width, height, [&](int nx, int ny) {
            const uchar tone = pixels.at(nx, ny);
            if (tone >= kInkBelow && tone < kBlurBelow && around.contains(nx, ny)) {
                pixels.at(nx, ny) = 255;
                blur.push_back(ny * width + nx);
            }
        });
    }
}

} // namespace

void whitenMarksBeforeLines(QImage& flat)
{
    if (flat.isNull() || flat.format() != QImage::Format_Grayscale8) {
        return;
    }
    const GreyPixels pixels = writablePixels(flat);
    std::vector<Blot> blots = blotsOfInk(pixels);
    std::sort(blots.begin(), blots.end(),
              [](const Blot& a, const Blot& b) { return a.box.left() < b.box.left(); });
    std::vector<std::pair<int, QRect>> marks;
    for (const Blot& blot : blots) {
        if (mayBeAMark(blot) && standsBeforeALine(blots, blot) &&
            edgesInTheMiddle(pixels, blot.box)) {
            const int blurPx = std::max(1, blot.box.height() / kBlurMarkHeightFraction);
            marks.emplace_back(blot.start, blot.box.adjusted(-blurPx, -blurPx, blurPx, blurPx));
        }
    }
    for (const auto& [start, around] : marks) {
        whitenBlot(pixels, start, around);
    }
}

} // namespace orvanta
