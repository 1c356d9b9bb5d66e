#include "outside_plugins/glyphwell/paper_flattening.h"

#include "outside_plugins/glyphwell/grey_pixels.h"
#include "outside_plugins/glyphwell/logo_removal.h"
#include "outside_plugins/glyphwell/pixel_neighbours.h"
#include "outside_plugins/glyphwell/rule_removal.h"

#include <QRect>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace orvanta {

namespace {

// The paper's brightness is taken as the brightest pixel of each square of this many pixels:
// larger than a stroke of the boldest print, smaller than the light's changes.
int blockSizeFor(const QImage& grey)
{
    return std::max(8, std::max(grey.width(), grey.height()) / 48);
}

// The brightness of the paper: what most squares' brightest pixels reach.
int paperLevel(const QImage& paper)
{
    std::vector<uchar> levels;
    levels.reserve(static_cast<std::size_t>(paper.width()) * paper.height());
    for (int row = 0; row < paper.height(); ++row) {
        const uchar* in = paper.constScanLine(row);
        levels.insert(levels.end(), in, in + paper.width());
    }
    const auto at = levels.begin() + static_cast<std::ptrdiff_t>(levels.size() * 3 / 4);
    std::nth_element(levels.begin(), at, levels.end());
    return *at;
}

// The brightest tone within `radius` pixels of each pixel, across and down (van Herk's running
// maximum: three comparisons a pixel whatever the radius).
void runningMaximum(const uchar* in, uchar* out, int count, int stride, int radius,
                    std::vector<uchar>& before, std::vector<uchar>& after)
{
    const int span = 2 * radius + 1;
    before.resize(static_cast<std::size_t>(count));
    after.resize(static_cast<std::size_t>(count));
    for (int start = 0; start < count; start += span) {
        const int last = std::min(count, start + span) - 1;
        before[static_cast<std::size_t>(start)] = in[start * stride];
        for (int at = start + 1; at <= last; ++at) {
            before[static_cast<std::size_t>(at)] =
                std::max(before[static_cast<std::size_t>(at - 1)], in[at * stride]);
        }
        after[static_cast<std::size_t>(last)] = in[last * stride];
        for (int at = last - 1; at >= start; --at) {
            after[static_cast<std::size_t>(at)] =
                std::max(after[static_cast<std::size_t>(at + 1)], in[at * stride]);
        }
    }
    for (int at = 0; at < count; ++at) {
        const int from = std::max(0, at - radius);
        const int to = std::min(count - 1, at + radius);
        out[at * stride] =
            std::max(after[static_cast<std::size_t>(from)], before[static_cast<std::size_t>(to)]);
    }
}

QImage brightestAround(const QImage& grey, int radius)
{
    QImage across(grey.size(), QImage::Format_Grayscale8);
    QImage around(grey.size(), QImage::Format_Grayscale8);
    const ConstGreyPixels in = readablePixels(grey);
    const GreyPixels middle = writablePixels(across);
    const GreyPixels out = writablePixels(around);
    std::vector<uchar> before;
    std::vector<uchar> after;
    for (int y = 0; y < in.height; ++y) {
        runningMaximum(in.row(y), middle.row(y), in.width, 1, radius, before, after);
    }
    for (int x = 0; x < in.width; ++x) {
        runningMaximum(middle.row(0) + x, out.row(0) + x, in.height,
                       static_cast<int>(middle.bytesPerLine), radius, before, after);
    }
    return around;
}

// Print in a shadow that reaches the sheet's edge (an arm's, a phone's) is as dark as the desk,
// and the shadowed paper around it joins the desk: print keeps its contrast to the paper it lies
// on, so a pixel under half as bright as the brightest within a kPrintNeighbourhoodFraction of a
// block, where that brightest is itself under kShadowBelowPercent of the light the paper around
// it has (a shadow, not the sheet beside the desk nor a corner the lens darkens), is print in a
// shadow, and is not taken with what lies around the sheet. Unless its
// dark joins the picture's edge or spreads over half the picture either way: then it is the
// edge of a shadow or of the sheet.
constexpr int kPrintNeighbourhoodFraction = 6;
constexpr int kShadowBelowPercent = 70;
constexpr int kLeastPrintContrast = 40;

// Whites out what lies around the sheet: the pixels much darker than the paper (or than the
// paper beside them, as the sheet's soft edge is) that join the picture's edge through pixels as
// dark. Print lies on the paper and does not join it.
void whitenAroundTheSheet(QImage& flat, const QImage& grey, const QImage& light, int darkerThan,
                          int blockPx)
{
    const ConstGreyPixels greyPixels = readablePixels(grey);
    const GreyPixels flatPixels = writablePixels(flat);
    const int width = greyPixels.width;
    const int height = greyPixels.height;
    const QImage brightest =
        brightestAround(grey, std::max(2, blockPx / kPrintNeighbourhoodFraction));
    const ConstGreyPixels around = readablePixels(brightest);
    const ConstGreyPixels paperLight = readablePixels(light);
    const auto dark = [&](int x, int y) {
        return greyPixels.at(x, y) < darkerThan || flatPixels.at(x, y) < 217;
    };
    const auto printInAShadow = [&](int x, int y) {
        const int tone = greyPixels.at(x, y);
        const int paper = around.at(x, y);
        return paper * 100 < paperLight.at(x, y) * kShadowBelowPercent && tone * 2 < paper &&
               paper - tone >= kLeastPrintContrast;
    };
    // 1: around the sheet, 2: print in a shadow beside it.
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(width) * height, 0);
    std::vector<int> waiting;
    bool anyPrintInAShadow = false;
    const auto visit = [&](int x, int y) {
        const auto at = static_cast<std::size_t>(y) * width + x;
        if (seen[at] == 0 && dark(x, y)) {
            if (printInAShadow(x, y)) {
                seen[at] = 2;
                anyPrintInAShadow = true;
                return;
            }
            seen[at] = 1;
            waiting.push_back(static_cast<int>(at));
        }
    };
    for (int x = 0; x < width; ++x) {
        visit(x, 0);
        visit(x, height - 1);
    }
    for (int y = 0; y < height; ++y) {
        visit(0, y);
        visit(width - 1, y);
    }
    const auto spread = [&] {
        while (!waiting.empty()) {
            const int at = waiting.back();
            waiting.pop_back();
            const int x = at % width;
            const int y = at / width;
            flatPixels.at(x, y) = 255;
            if (x > 0) {
                visit(x - 1, y);
            }
            if (x + 1 < width) {
                visit(x + 1, y);
            }
            if (y > 0) {
                visit(x, y - 1);
            }
            if (y + 1 < height) {
                visit(x, y + 1);
            }
        }
    };
    spread();
    if (!anyPrintInAShadow) {
        return;
    }
    // Print is darker than all that lies around it; the edge of a darker thing (a screen's
    // bezel, a dark desk) lies beside a dark as deep as its own.
    const auto besideDarker = [&](const std::vector<int>& marks) {
        int darkest = 255;
        for (const int at : marks) {
            darkest = std::min(darkest, int(greyPixels.at(at % width, at / width)));
        }
        bool darker = false;
        for (const int at : marks) {
            forEachNeighbour(at % width, at / width, width, height, [&](int nx, int ny) {
                if (seen[static_cast<std::size_t>(ny) * width + nx] != 3 &&
                    greyPixels.at(nx, ny) <= darkest + kLeastPrintContrast / 4) {
                    darker = true;
                }
            });
        }
        return darker;
    };
    // The print in a shadow the sheet's surroundings reached, taken whole: a mark of print is
    // kept, a dark that reaches the picture's edge or spreads over half of it is whitened, and
    // what lies around the sheet beyond it is whitened in turn.
    std::vector<int> part;
    for (bool whitened = true; whitened;) {
        whitened = false;
        for (int start = 0; start < width * height; ++start) {
            if (seen[static_cast<std::size_t>(start)] != 2) {
                continue;
            }
            seen[static_cast<std::size_t>(start)] = 3;
            part.assign(1, start);
            QRect box(start % width, start / width, 1, 1);
            for (std::size_t next = 0; next < part.size(); ++next) {
                const int x = part[next] % width;
                const int y = part[next] / width;
                box |= QRect(x, y, 1, 1);
                forEachNeighbour(x, y, width, height, [&](int nx, int ny) {
                    const auto at = static_cast<std::size_t>(ny) * width + nx;
                    if ((seen[at] == 0 || seen[at] == 2) && dark(nx, ny) &&
                        printInAShadow(nx, ny)) {
                        seen[at] = 3;
                        part.push_back(static_cast<int>(at));
                    }
                });
            }
            const bool edge = box.left() == 0 || box.top() == 0 || box.right() == width - 1 ||
                              box.bottom() == height - 1;
            if (edge || box.width() * 2 > width || box.height() * 2 > height ||
                besideDarker(part)) {
                for (const int at : part) {
                    seen[static_cast<std::size_t>(at)] = 1;
                    waiting.push_back(at);
                }
                spread();
                whitened = true;
            }
        }
    }
}

// How many pixels of a histogram of tones lie below `below`, and the sum of their tones.
struct ToneSum {
    qint64 pixels = 0;
    double tones = 0;
};

ToneSum toneSumBelow(const std::vector<qint64>& counts, int below)
{
    ToneSum sum;
    for (int level = 0; level < below; ++level) {
        sum.pixels += counts[level];
        sum.tones += double(level) * counts[level];
    }
    return sum;
}

// The threshold Otsu's method puts between dark and light among the tones below `below`, as the
// engine takes it for a whole picture: the tone below which a pixel is print.
int otsuThreshold(const std::vector<qint64>& counts, int below)
{
    const ToneSum all = toneSumBelow(counts, below);
    ToneSum dark;
    double best = -1;
    int threshold = below;
    for (int level = 0; level + 1 < below; ++level) {
        dark.pixels += counts[level];
        dark.tones += double(level) * counts[level];
        const qint64 light = all.pixels - dark.pixels;
        if (dark.pixels == 0 || light == 0) {
            continue;
        }
        const double gap = dark.tones / dark.pixels - (all.tones - dark.tones) / light;
        const double between = double(dark.pixels) * double(light) * gap * gap;
        if (between > best) {
            best = between;
            threshold = level + 1;
        }
    }
    return threshold;
}

double meanTone(const std::vector<qint64>& counts, int below)
{
    const ToneSum sum = toneSumBelow(counts, below);
    return sum.pixels > 0 ? sum.tones / sum.pixels : 0;
}

// A lamp's glare on a light screen greys the print beneath it (the name on a window's selected
// row, the menu rows around it): its ink is left at a fifth or so under the paper it lies on,
// lighter than the cut below takes for print and with no dark core, so that it is whitened with
// the paper's grain. Such print is told in squares of kFadedSquareFraction of the longer side,
// each with its neighbours: their darkest lies between kLeastFadedContrast and kInkDepth under
// their lightest paper, and kLeastNoiseShare times their paper's noise at least (the least spread
// of the lighter tones among those squares that hold paper: grain on dim paper is far wider a
// noise); their papers differ by under a kMostPaperChangeShare of that depth (a grey band beside
// a lighter one, a soft shadow's edge, are no print); and its cores (darker than half that depth)
// join over kLeastFadedHeightFraction of the picture's height at least, a letter's height (small
// print is grey too once the picture is reduced, its strokes thinner than a pixel). The squares
// its letters lie in have their contrast to their paper stretched back to kInkDepth, by
// kMostDeepening at most. Print of ordinary depth keeps its tones.
constexpr int kFadedSquareFraction = 96;
constexpr int kInkDepth = 170;
constexpr int kLeastFadedContrast = 30;
constexpr int kLeastNoiseShare = 30;
constexpr float kMostDeepening = 3.0F;
constexpr int kMostPaperChangeShare = 4;
constexpr int kLeastFadedHeightFraction = 80;

struct SquareTones {
    int darkest = 255;
    int paper = 255;
    int spread = 0;
};

// Each square's darkest tone (its 1/200 darkest, so that one pixel of JPEG ringing does not
// count), its paper (its nine tenths) and the spread of its lighter tones (from its middle tone
// to its nine tenths).
std::vector<SquareTones> squareTones(const ConstGreyPixels& pixels, int square, int columns,
                                     int rows)
{
    std::vector<SquareTones> tones(static_cast<std::size_t>(columns) * rows);
    std::vector<int> counts(static_cast<std::size_t>(columns) * 256);
    for (int row = 0; row < rows; ++row) {
        std::fill(counts.begin(), counts.end(), 0);
        const int top = row * square;
        const int bottom = std::min(pixels.height, top + square);
        for (int y = top; y < bottom; ++y) {
            const uchar* in = pixels.row(y);
            for (int column = 0; column < columns; ++column) {
                int* histogram = counts.data() + static_cast<std::size_t>(column) * 256;
                const int end = std::min(pixels.width, (column + 1) * square);
                for (int x = column * square; x < end; ++x) {
                    ++histogram[in[x]];
                }
            }
        }
        for (int column = 0; column < columns; ++column) {
            const int* histogram = counts.data() + static_cast<std::size_t>(column) * 256;
            const int total =
                (bottom - top) * (std::min(pixels.width, (column + 1) * square) - column * square);
            // The three tones in one walk up the histogram, from the darkest.
            const std::array<int, 3> ranks{total / 200, total / 2, total * 9 / 10};
            std::array<int, 3> levels{255, 255, 255};
            std::size_t found = 0;
            int below = 0;
            for (int level = 0; level < 256 && found < ranks.size(); ++level) {
                below += histogram[level];
                while (found < ranks.size() && below > ranks[found]) {
                    levels[found++] = level;
                }
            }
            SquareTones& own = tones[static_cast<std::size_t>(row) * columns + column];
            own.darkest = levels[0];
            own.paper = levels[2];
            own.spread = own.paper - levels[1];
        }
    }
    return tones;
}

void deepenFadedPrint(QImage& flat)
{
    const GreyPixels pixels = writablePixels(flat);
    const int width = pixels.width;
    const int height = pixels.height;
    const int square = std::max(8, std::max(width, height) / kFadedSquareFraction);
    const int columns = (width + square - 1) / square;
    const int rows = (height + square - 1) / square;
    const std::vector<SquareTones> tones = squareTones(
        ConstGreyPixels{pixels.bits, pixels.bytesPerLine, width, height}, square, columns, rows);
    // Each square's gain and the paper its print is stretched from.
    std::vector<float> deepening(tones.size(), 1.0F);
    std::vector<int> paperOf(tones.size(), 255);
    std::vector<int> depthOf(tones.size(), 0);
    bool any = false;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            int darkest = 255;
            int paper = 0;
            int noise = 255;
            int dimPaper = 255;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int y = row + dy;
                    const int x = column + dx;
                    if (x < 0 || y < 0 || x >= columns || y >= rows) {
                        continue;
                    }
                    const SquareTones& near = tones[static_cast<std::size_t>(y) * columns + x];
                    darkest = std::min(darkest, near.darkest);
                    paper = std::max(paper, near.paper);
                    dimPaper = std::min(dimPaper, near.paper);
                    // A square half white or more (around the sheet, or paper the flattening
                    // brought to white) tells nothing of the noise.
                    if (near.paper - near.spread < 255) {
                        noise = std::min(noise, near.spread);
                    }
                }
            }
            const int depth = paper - darkest;
            if (depth >= kInkDepth || depth < kLeastFadedContrast ||
                depth < kLeastNoiseShare * std::max(1, noise) ||
                (paper - dimPaper) * kMostPaperChangeShare > depth) {
                continue;
            }
            const auto at = static_cast<std::size_t>(row) * columns + column;
            deepening[at] = std::min(kMostDeepening, float(kInkDepth) / float(depth));
            paperOf[at] = paper;
            depthOf[at] = depth;
            any = true;
        }
    }
    if (!any) {
        return;
    }
    // The squares that hold a faded letter's cores, and no other, are stretched.
    const int leastHeight = std::max(2, height / kLeastFadedHeightFraction);
    const auto squareAt = [&](int x, int y) {
        return static_cast<std::size_t>(y / square) * columns +
               static_cast<std::size_t>(x / square);
    };
    const auto core = [&](int x, int y) {
        const std::size_t at = squareAt(x, y);
        return deepening[at] > 1.0F && (paperOf[at] - pixels.at(x, y)) * 2 > depthOf[at];
    };
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(width) * height, 0);
    std::vector<bool> tall(tones.size(), false);
    std::vector<int> part;
    const auto startFrom = [&](int startX, int startY) {
        const int start = startY * width + startX;
        if (seen[static_cast<std::size_t>(start)] != 0 || !core(startX, startY)) {
            return;
        }
        seen[static_cast<std::size_t>(start)] = 1;
        part.assign(1, start);
        int top = startY;
        int bottom = startY;
        for (std::size_t next = 0; next < part.size(); ++next) {
            const int x = part[next] % width;
            const int y = part[next] / width;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            forEachNeighbour(x, y, width, height, [&](int nx, int ny) {
                const auto at = static_cast<std::size_t>(ny) * width + nx;
                if (seen[at] == 0 && core(nx, ny)) {
                    seen[at] = 1;
                    part.push_back(static_cast<int>(at));
                }
            });
        }
        if (bottom - top + 1 >= leastHeight) {
            for (const int at : part) {
                tall[squareAt(at % width, at / width)] = true;
            }
        }
    };
    // Only the squares that may hold faded print are visited.
    const auto forEachPixelOf = [&](std::size_t at, const auto& visit) {
        const int left = static_cast<int>(at % columns) * square;
        const int top = static_cast<int>(at / columns) * square;
        for (int y = top; y < std::min(height, top + square); ++y) {
            for (int x = left; x < std::min(width, left + square); ++x) {
                visit(x, y);
            }
        }
    };
    for (std::size_t at = 0; at < tones.size(); ++at) {
        if (deepening[at] > 1.0F) {
            forEachPixelOf(at, startFrom);
        }
    }
    for (std::size_t at = 0; at < tones.size(); ++at) {
        if (!tall[at] || deepening[at] <= 1.0F) {
            continue;
        }
        const float gain = deepening[at];
        const auto paper = float(paperOf[at]);
        forEachPixelOf(at, [&](int x, int y) {
            uchar& tone = pixels.at(x, y);
            const float below = std::max(0.0F, paper - float(tone));
            tone = static_cast<uchar>(std::max(0.0F, 255.0F - below * gain));
        });
    }
}

// On a page that holds little print, the engine's threshold falls among tones that are no print:
// the flattened paper's grain, or the grey that a desk almost as light as the paper leaves beside
// the sheet. It then takes them for print and finds a page of speckled rows, or no row at all.
// When what the engine's threshold would take for print is on the whole lighter than
// kPrintMeanBelow, the threshold is taken again among the tones below it until it parts print
// from the rest, and all from there up is white. The cut stays at kLowestPaperCut at least: a
// letter's grey core is print. A page with print enough keeps its tones.
constexpr double kPrintMeanBelow = 160;
constexpr int kLowestPaperCut = 200;
constexpr int kMostThresholdTries = 8;

// Print has a core of ink much darker than the paper, which the strokes' grey edges join; grain
// that the paper's cut left behind is as grey as those edges but has no such core. What is left
// below the paper's white and joins no pixel darker than kPrintCoreBelow is whitened.
constexpr int kPrintCoreBelow = 128;

void whitenSpecksWithoutCore(QImage& flat)
{
    const GreyPixels pixels = writablePixels(flat);
    const int width = pixels.width;
    const int height = pixels.height;
    std::vector<std::uint8_t> kept(static_cast<std::size_t>(width) * height, 0);
    std::vector<int> waiting;
    for (int y = 0; y < height; ++y) {
        const uchar* in = pixels.row(y);
        for (int x = 0; x < width; ++x) {
            if (in[x] < kPrintCoreBelow) {
                kept[static_cast<std::size_t>(y) * width + x] = 1;
                waiting.push_back(y * width + x);
            }
        }
    }
    while (!waiting.empty()) {
        const int at = waiting.back();
        waiting.pop_back();
        const int x = at % width;
        const int y = at / width;
        forEachNeighbour(x, y, width, height, [&](int nx, int ny) {
            const auto next = static_cast<std::size_t>(ny) * width + nx;
            if (kept[next] == 0 && pixels.at(nx, ny) < 255) {
                kept[next] = 1;
                waiting.push_back(static_cast<int>(next));
            }
        });
    }
    for (int y = 0; y < height; ++y) {
        uchar* out = pixels.row(y);
        for (int x = 0; x < width; ++x) {
            if (kept[static_cast<std::size_t>(y) * width + x] == 0) {
                out[x] = 255;
            }
        }
    }
}

void whitenWhatIsNoPrint(QImage& flat)
{
    const GreyPixels pixels = writablePixels(flat);
    std::vector<qint64> counts(256, 0);
    for (int y = 0; y < pixels.height; ++y) {
        const uchar* in = pixels.row(y);
        for (int x = 0; x < pixels.width; ++x) {
            ++counts[in[x]];
        }
    }
    int cut = otsuThreshold(counts, 256);
    if (meanTone(counts, cut) <= kPrintMeanBelow) {
        return;
    }
    for (int tries = 0; tries < kMostThresholdTries && cut > kLowestPaperCut &&
                        meanTone(counts, cut) > kPrintMeanBelow;
         ++tries) {
        cut = otsuThreshold(counts, cut);
    }
    cut = std::max(cut, kLowestPaperCut);
    // Once the page is known to hold little print, and before the cut: print that a glare greyed
    // is brought back to the depth of ink, and keeps its core.
    deepenFadedPrint(flat);
    for (int y = 0; y < pixels.height; ++y) {
        uchar* out = pixels.row(y);
        for (int x = 0; x < pixels.width; ++x) {
            if (out[x] >= cut) {
                out[x] = 255;
            }
        }
    }
    whitenSpecksWithoutCore(flat);
}

// A photograph beside the print is mostly tones between ink and paper, which print has only at
// its strokes' edges; its dark parts (hair, clothes) are ink to the engine, which lays the picture
// out as rows of speckles or takes the rows beside it in with it. The picture is found in squares
// of kPictureSquareFraction of the longer side: a square kMinPictureToneShare of whose pixels lie
// between kPictureTonesFrom and kPictureTonesTo is a picture's. Squares of a picture joined side
// to side, at least kMinPictureSquares of them, filling at least kMinPictureFill of the box around
// them, are a photograph: that box, and a square around it, is whitened. A box under
// kMinPictureSideSquares on a side is a band (a window's selected row, a coloured bar) with the
// print on it, not a photograph.
constexpr int kPictureSquareFraction = 96;
constexpr int kPictureTonesFrom = 100;
constexpr int kPictureTonesTo = 230;
constexpr qreal kMinPictureToneShare = 0.5;
constexpr int kMinPictureSquares = 24;
constexpr qreal kMinPictureFill = 0.5;
constexpr int kMinPictureSideSquares = 6;

void whitenPictures(QImage& flat)
{
    if (flat.isNull() || flat.format() != QImage::Format_Grayscale8) {
        return;
    }
    const int width = flat.width();
    const int height = flat.height();
    const int square = std::max(8, std::max(width, height) / kPictureSquareFraction);
    const int columns = (width + square - 1) / square;
    const int rows = (height + square - 1) / square;
    std::vector<int> toned(static_cast<std::size_t>(columns) * rows, 0);
    for (int y = 0; y < height; ++y) {
        const uchar* in = flat.constScanLine(y);
        int* counts = toned.data() + static_cast<std::size_t>(y / square) * columns;
        for (int x = 0; x < width; ++x) {
            if (in[x] >= kPictureTonesFrom && in[x] < kPictureTonesTo) {
                ++counts[x / square];
            }
        }
    }
    const auto pictureSquare = [&](int column, int row) {
        const int squareWidth = std::min(square, width - column * square);
        const int squareHeight = std::min(square, height - row * square);
        return toned[static_cast<std::size_t>(row) * columns + column] >=
               kMinPictureToneShare * squareWidth * squareHeight;
    };
    std::vector<bool> seen(toned.size(), false);
    std::vector<int> waiting;
    for (int start = 0; start < columns * rows; ++start) {
        if (seen[static_cast<std::size_t>(start)] ||
            !pictureSquare(start % columns, start / columns)) {
            continue;
        }
        seen[static_cast<std::size_t>(start)] = true;
        waiting.push_back(start);
        QRect box(start % columns, start / columns, 1, 1);
        int squares = 0;
        while (!waiting.empty()) {
            const int at = waiting.back();
            waiting.pop_back();
            ++squares;
            box |= QRect(at % columns, at / columns, 1, 1);
            forEachNeighbour(at % columns, at / columns, columns, rows, [&](int column, int row) {
                const auto next = static_cast<std::size_t>(row) * columns + column;
                if ((column == at % columns || row == at / columns) && !seen[next] &&
                    pictureSquare(column, row)) {
                    seen[next] = true;
                    waiting.push_back(static_cast<int>(next));
                }
            });
        }
        if (squares < kMinPictureSquares ||
            squares < kMinPictureFill * box.width() * box.height() ||
            std::min(box.width(), box.height()) < kMinPictureSideSquares) {
            continue;
        }
        const QRect picture = QRect(box.left() * square, box.top() * square, box.width() * square,
                                    box.height() * square)
                                  .adjusted(-square, -square, square, square) &
                              flat.rect();
        for (int y = picture.top(); y <= picture.bottom(); ++y) {
            std::fill_n(flat.scanLine(y) + picture.left(), picture.width(), uchar(255));
        }
    }
}

// Every tone over every paper tone, as a flattened pixel: a division at each pixel of a page
// costs more than looking it up.
const std::array<uchar, 256 * 256>& tonesOverPaper()
{
    static const std::array<uchar, 256 * 256> table = [] {
        std::array<uchar, 256 * 256> quotients{};
        for (int paperTone = 0; paperTone < 256; ++paperTone) {
            for (int tone = 0; tone < 256; ++tone) {
                quotients[static_cast<std::size_t>(paperTone) * 256 + tone] =
                    static_cast<uchar>(std::min(255, tone * 255 / std::max(1, paperTone)));
            }
        }
        return quotients;
    }();
    return table;
}

// A screen in a dark theme shows light print on a dark window, which the paper's flattening
// takes for a dark desk around nothing: most of the picture is darker than
// kDarkPageMedianBelow, its brightest kLightPrintShare (print) more than kLightPrintOverDark over
// that, and no paper lies in it (under kMostLightShare of it lighter than kPaperFrom; a sheet or a
// label on a dark desk is paper). Such a picture is read turned to dark print on light.
constexpr int kDarkPageMedianBelow = 80;
constexpr int kLightPrintOverDark = 60;
constexpr qreal kLightPrintShare = 0.002;
constexpr qreal kMostLightShare = 0.01;
constexpr int kPaperFrom = 170;

bool lightPrintOnDark(const QImage& grey)
{
    const ConstGreyPixels pixels = readablePixels(grey);
    std::array<qint64, 256> counts{};
    for (int y = 0; y < pixels.height; ++y) {
        const uchar* in = pixels.row(y);
        for (int x = 0; x < pixels.width; ++x) {
            ++counts[in[x]];
        }
    }
    const qint64 total = qint64(pixels.width) * pixels.height;
    qint64 below = 0;
    int median = 0;
    while (median < 255 && (below += counts[static_cast<std::size_t>(median)]) * 2 < total) {
        ++median;
    }
    if (median >= kDarkPageMedianBelow) {
        return false;
    }
    qint64 above = 0;
    int light = 255;
    while (light > 0 &&
           (above += counts[static_cast<std::size_t>(light)]) < total * kLightPrintShare) {
        --light;
    }
    qint64 lighter = 0;
    for (int level = kPaperFrom; level < 256; ++level) {
        lighter += counts[static_cast<std::size_t>(level)];
    }
    return light > median + kLightPrintOverDark && lighter < total * kMostLightShare;
}

QImage inverted(const QImage& grey)
{
    QImage turned(grey.size(), QImage::Format_Grayscale8);
    const ConstGreyPixels in = readablePixels(grey);
    const GreyPixels out = writablePixels(turned);
    for (int y = 0; y < in.height; ++y) {
        const uchar* from = in.row(y);
        uchar* to = out.row(y);
        for (int x = 0; x < in.width; ++x) {
            to[x] = static_cast<uchar>(255 - from[x]);
        }
    }
    return turned;
}

} // namespace

QImage flattenedPaper(const QImage& grey)
{
    if (grey.isNull() || grey.format() != QImage::Format_Grayscale8) {
        return grey;
    }
    if (lightPrintOnDark(grey)) {
        return flattenedPaper(inverted(grey));
    }
    const int width = grey.width();
    const int height = grey.height();
    const int block = blockSizeFor(grey);
    const int columns = (width + block - 1) / block;
    const int rows = (height + block - 1) / block;
    QImage paper(columns, rows, QImage::Format_Grayscale8);
    for (int row = 0; row < rows; ++row) {
        uchar* out = paper.scanLine(row);
        std::fill(out, out + columns, uchar(0));
        for (int y = row * block; y < std::min(height, (row + 1) * block); ++y) {
            const uchar* in = grey.constScanLine(y);
            for (int column = 0; column < columns; ++column) {
                const uchar* from = in + column * block;
                const uchar* to = in + std::min(width, (column + 1) * block);
                out[column] = std::max(out[column], *std::max_element(from, to));
            }
        }
    }
    // A square that a bold letter fills whole takes its paper from its neighbours.
    QImage spread(columns, rows, QImage::Format_Grayscale8);
    for (int row = 0; row < rows; ++row) {
        uchar* out = spread.scanLine(row);
        for (int column = 0; column < columns; ++column) {
            uchar brightest = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const int y = std::clamp(row + dy, 0, rows - 1);
                const uchar* in = paper.constScanLine(y);
                for (int dx = -1; dx <= 1; ++dx) {
                    brightest = std::max(brightest, in[std::clamp(column + dx, 0, columns - 1)]);
                }
            }
            // The paper is lighter than the print on it by far; a square of print alone is
            // told by its neighbours, of which the lightest is taken only when much lighter.
            const uchar own = paper.constScanLine(row)[column];
            out[column] = own * 10 < brightest * 7 ? brightest : own;
        }
    }
    const QImage light =
        spread.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage flat(width, height, QImage::Format_Grayscale8);
    const std::array<uchar, 256 * 256>& overPaper = tonesOverPaper();
    const ConstGreyPixels greyPixels = readablePixels(grey);
    const ConstGreyPixels lightPixels = readablePixels(light);
    const GreyPixels flatPixels = writablePixels(flat);
    for (int y = 0; y < height; ++y) {
        const uchar* in = greyPixels.row(y);
        const uchar* around = lightPixels.row(y);
        uchar* out = flatPixels.row(y);
        for (int x = 0; x < width; ++x) {
            out[x] = overPaper[static_cast<std::size_t>(around[x]) * 256 + in[x]];
        }
    }
    whitenAroundTheSheet(flat, grey, light, paperLevel(paper) * 6 / 10, block);
    return flat;
}

QImage readyToRead(const QImage& grey)
{
    QImage ready = flattenedPaper(grey);
    whitenRules(ready);
    whitenMarksBeforeLines(ready);
    return ready;
}

QImage readyToLookAt(const QImage& grey)
{
    QImage ready = readyToRead(grey);
    if (!ready.isNull() && ready.format() == QImage::Format_Grayscale8) {
        // Grain is whitened first: heavy grain is of a picture's tones too.
        whitenWhatIsNoPrint(ready);
        whitenPictures(ready);
    }
    return ready;
}

} // namespace orvanta
