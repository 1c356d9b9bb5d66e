#include "outside_plugins/glyphwell/closer_reading.h"

#include "outside_plugins/glyphwell/line_reader.h"
#include "outside_plugins/glyphwell/paper_flattening.h"
#include "outside_plugins/glyphwell/read_plan.h"
#include "outside_plugins/glyphwell/reading_budget.h"
#include "outside_plugins/glyphwell/reading_choice.h"
#include "outside_plugins/glyphwell/upright_picture.h"

#include <algorithm>

namespace orvanta {

namespace {

// Lines are read again closer twice, their capitals this high and then kSecondCloserCapHeightPx:
// the engine's accents come and go with the size it reads them at (much larger than the second,
// it drops them again), and it drops accents far more often than it invents them, so the accents
// either reading of the same letters found stay. Small print is read again when that shows its
// capitals at least kMinCloserGain times as large as before.
constexpr qreal kCloserCapHeightPx = 14;
constexpr qreal kSecondCloserCapHeightPx = 22;
constexpr qreal kMinCloserGain = 1.25;
// A line read longer than this is running text, not a name (names are kept from lines of 50
// characters at most), and is not read again.
constexpr qsizetype kMaxCloserLineCharacters = 60;

// A line to read again closer: the part of the page around it, the halving it is decoded at and
// the scale (engine pixels per page pixel) it is read at.
struct CloserReading {
    std::size_t line = 0;
    QRect stored;
    int reduction = 1;
    qreal scale = 1;
    int likeness = 0;
    // How many of its two sizes it is read at: fewer when the page's pictures run out.
    int sizes = 2;
};

// The closer readings chosen, and the rows of the stored page that one decode at `finest` gives
// them all from.
struct CloserPlan {
    std::vector<CloserReading> readings;
    QRect band;
    int finest = kMaxDctReduction;
};

// Whether a line is read again closer: print read too small to be read well, or a name line read
// from a picture reduced more than a closer reading decodes it at (the reduction loses accents).
bool wanted(const PageLine& line)
{
    if (line.unread) {
        return true;
    }
    if (line.text.size() > kMaxCloserLineCharacters) {
        return false;
    }
    if (readTooSmall(line)) {
        return true;
    }
    const qreal readReduction = line.capHeightPx / std::max(line.readCapHeightPx, 1.0);
    return mayBeAName(line) &&
           reductionShowing(line.capHeightPx, kSecondCloserCapHeightPx * 2) < readReduction * 0.9;
}

std::vector<CloserReading> wantedReadings(const JpegPage& page, const std::vector<PageLine>& lines)
{
    std::vector<CloserReading> readings;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const PageLine& line = lines[index];
        if (!wanted(line)) {
            continue;
        }
        const qreal capPx = std::max(line.capHeightPx, 1.0);
        const qreal scale = std::min(1.0, kCloserCapHeightPx / capPx);
        // The gain is that of the larger of its two sizes: a name read at 11 px, from a look at a
        // quarter of a card whose name is a little smaller than its date, is read again at 14 and
        // 22 px, though 14 alone would hardly be closer.
        const qreal largestScale =
            std::min(1.0, scale * kSecondCloserCapHeightPx / kCloserCapHeightPx);
        if ((readTooSmall(line) || line.unread) &&
            capPx * largestScale < line.readCapHeightPx * kMinCloserGain) {
            continue;
        }
        // The engine may have seen only part of a line it could hardly read.
        const qreal margin = capPx * 1.5;
        const QRectF around =
            line.box.adjusted(-margin * 2, -margin, margin * 2, margin) & page.uprightRect;
        // Decoded at twice the size it is read at at least, then brought down smoothly: the DCT
        // scaling alone loses accents.
        const int decodedAt = reductionShowing(capPx, kSecondCloserCapHeightPx * 2);
        const QRect stored = storedRectFor(page, around, decodedAt);
        if (!stored.isEmpty()) {
            // A row found too small to read at all goes after the lines read.
            const int likeness = line.unread ? -1 : nameLikeness(line.text);
            readings.push_back({index, stored, decodedAt, scale, likeness});
        }
    }
    std::stable_sort(
        readings.begin(), readings.end(),
        [](const CloserReading& a, const CloserReading& b) { return a.likeness > b.likeness; });
    return readings;
}

// The scales a line read closer is read at: its capitals kCloserCapHeightPx high, then
// kSecondCloserCapHeightPx.
std::vector<qreal> scalesOf(const CloserReading& reading)
{
    std::vector<qreal> scales{
        reading.scale,
        std::min(1.0, reading.scale * kSecondCloserCapHeightPx / kCloserCapHeightPx)};
    scales.resize(static_cast<std::size_t>(std::clamp(reading.sizes, 0, 2)));
    return scales;
}

// The closer readings within the budget, of at most `pictures` pictures given to the engine.
CloserPlan planWithinBudget(const std::vector<CloserReading>& wanted, int pictures)
{
    CloserPlan plan;
    qint64 readPixels = 0;
    for (CloserReading reading : wanted) {
        if (plan.readings.size() == static_cast<std::size_t>(kMaxCloserReadings) || pictures <= 0) {
            break;
        }
        reading.sizes = std::min(reading.sizes, pictures);
        qreal squares = 0;
        for (const qreal scale : scalesOf(reading)) {
            squares += scale * scale;
        }
        const auto pixels =
            static_cast<qint64>(reading.stored.width() * reading.stored.height() * squares);
        const QRect widerBand = plan.band.isNull() ? reading.stored : plan.band | reading.stored;
        const int widerFinest = std::min(plan.finest, reading.reduction);
        if (readPixels + pixels > kMaxCloserPixels ||
            pixelsAt(widerBand.size(), widerFinest) > kMaxCloserBandPixels) {
            continue;
        }
        plan.readings.push_back(reading);
        pictures -= reading.sizes;
        readPixels += pixels;
        plan.band = widerBand;
        plan.finest = widerFinest;
    }
    return plan;
}

// The part of the decoded band a reading reads, at `scale`.
QImage partToRead(const QImage& band, const CloserPlan& plan, const CloserReading& reading,
                  qreal scale)
{
    const int finest = plan.finest;
    const QRect inBand((reading.stored.left() - plan.band.left()) / finest,
                       (reading.stored.top() - plan.band.top()) / finest,
                       (reading.stored.width() + finest - 1) / finest,
                       (reading.stored.height() + finest - 1) / finest);
    const QSize readSize(std::max(1, qRound(reading.stored.width() * scale)),
                         std::max(1, qRound(reading.stored.height() * scale)));
    QImage part = band.copy(inBand & band.rect());
    if (part.size() != readSize) {
        part = part.scaled(readSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return part;
}

// The lines of `picture`, a part of the stored page (`stored`, in its full-size pixels) in its
// stored orientation, read upright and placed on the page.
std::vector<PageLine> readStoredPart(tesseract::TessBaseAPI* api, const JpegPage& page,
                                     const QImage& picture, const QRect& stored, ReadingWork& work)
{
    const QImage grey = readyToRead(upright(picture, page.transformation));
    if (grey.isNull()) {
        return {};
    }
    const QRectF placed = page.toUpright.mapRect(QRectF(stored));
    return readNameLines(
        api, grey,
        Placement{placed.topLeft(),
                  {placed.width() / grey.width(), placed.height() / grey.height()}},
        RowOrder::NearestTheMiddle, kCloserReadingShare, work);
}

} // namespace

std::vector<PageLine> readSmallPrintCloser(tesseract::TessBaseAPI* api, const JpegPage& page,
                                           std::vector<PageLine> lines, ReadingWork& work)
{
    const CloserPlan plan =
        planWithinBudget(wantedReadings(page, lines), kMaxEnginePictures - work.engineReadings);
    if (plan.readings.empty()) {
        return lines;
    }
    const int decodesBefore = page.grey.dataDecodes();
    const QImage band = page.grey.region(plan.band, plan.finest);
    work.fileDecodes += page.grey.dataDecodes() - decodesBefore;
    if (band.isNull()) {
        return lines;
    }
    work.decodedPixels += qint64(band.width()) * band.height();
    std::vector<bool> replaced(lines.size(), false);
    std::vector<PageLine> added;
    for (const CloserReading& reading : plan.readings) {
        // Only the line read again counts: what the margins caught of its neighbours is theirs.
        const PageLine& line = lines[reading.line];
        const QRectF own = line.box.adjusted(-line.capHeightPx * 3, -line.capHeightPx * 0.5,
                                             line.capHeightPx * 3, line.capHeightPx * 0.5);
        std::vector<PageLine> best;
        PageLine bestSoFar = line;
        for (const qreal scale : scalesOf(reading)) {
            std::vector<PageLine> read = readStoredPart(
                api, page, partToRead(band, plan, reading, scale), reading.stored, work);
            std::erase_if(read, [&own](const PageLine& closer) {
                return !own.contains(closer.box.center());
            });
            if (read.size() == 1) {
                // Where both read an accent on a letter, the engine's surer reading's stays.
                const bool surer = read.front().confidence >= bestSoFar.confidence;
                const QString both = surer ? withAccentsOfBoth(bestSoFar.text, read.front().text)
                                           : withAccentsOfBoth(read.front().text, bestSoFar.text);
                if (!both.isEmpty()) {
                    // Read with the surer reading's accents, it is as sure as that reading.
                    read.front().text = both;
                    read.front().confidence =
                        std::max(read.front().confidence, bestSoFar.confidence);
                }
            }
            // A reading that found nothing where the line lies leaves it as it was.
            if (!read.empty() && replaces(bestSoFar, read)) {
                best = read;
                bestSoFar = read.front();
                bestSoFar.text = joinLines(read);
                bestSoFar.confidence = confidenceOf(read);
            }
        }
        if (!best.empty()) {
            replaced[reading.line] = true;
            added.insert(added.end(), best.begin(), best.end());
        }
    }
    std::vector<PageLine> result;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (!replaced[index]) {
            result.push_back(lines[index]);
        }
    }
    result.insert(result.end(), added.begin(), added.end());
    sortByTop(result);
    return result;
}

} // namespace orvanta
