#include "outside_plugins/glyphwell/jpeg_recognition.h"

#include "outside_plugins/glyphwell/closer_reading.h"
#include "outside_plugins/glyphwell/grey_jpeg_decode.h"
#include "outside_plugins/glyphwell/grey_jpeg_page.h"
#include "outside_plugins/glyphwell/jpeg_page.h"
#include "outside_plugins/glyphwell/line_reader.h"
#include "outside_plugins/glyphwell/paper_flattening.h"
#include "outside_plugins/glyphwell/read_plan.h"
#include "outside_plugins/glyphwell/reading_choice.h"
#include "outside_plugins/glyphwell/upright_picture.h"

#include <algorithm>

namespace orvanta {

namespace {

// The picture of a page decoded at 1/decoded brought to its first reading's size (1/wanted).
QImage atFirstReadingSize(const QImage& grey, int decoded, const JpegReadPlan& plan)
{
    QImage picture =
        reducedGrey(grey, std::max(1, std::min(plan.firstReduction, kMaxDctReduction) / decoded));
    if (picture.isNull() || picture.size() == plan.firstSize) {
        return picture;
    }
    return picture.scaled(plan.firstSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool anyName(const std::vector<PageLine>& lines)
{
    return std::any_of(lines.begin(), lines.end(), mayBeAName);
}

// A line that reads as a name line but was read too small to be sure of it: the closer readings
// read it first, before any row a look left unread.
bool aNameReadTooSmall(const std::vector<PageLine>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const PageLine& line) {
        return readTooSmall(line) && looksLikeANameLine(line.text);
    });
}

} // namespace

RecognizedText recognizeJpeg(tesseract::TessBaseAPI* api, const QByteArray& bytes, QSize stored,
                             QImageIOHandler::Transformations transformation, int maxJpegSidePx,
                             ReadingWork& work)
{
    const JpegReadPlan plan = planJpegReading(stored, maxJpegSidePx);
    GreyJpegPage greyPage(bytes);
    const QImage whole = greyPage.whole(plan.wholeReduction);
    work.fileDecodes += greyPage.dataDecodes();
    if (whole.isNull()) {
        return {RecognizedText::Status::PictureUnreadable, {}, greyPage.refusal()};
    }
    work.decodedPixels += qint64(whole.width()) * whole.height();
    const QTransform toUpright = uprightTransform(stored, transformation);
    const JpegPage page{bytes,
                        stored,
                        transformation,
                        toUpright,
                        toUpright.mapRect(QRectF(QPointF(0, 0), QSizeF(stored))),
                        greyPage};
    const auto readyUpright = [&](const QImage& decoded) {
        return readyToLookAt(upright(decoded, transformation));
    };
    const auto placementOf = [&page](const QImage& grey) {
        return Placement{
            {0, 0},
            {page.uprightRect.width() / grey.width(), page.uprightRect.height() / grey.height()}};
    };
    // The rows the last look found, and the size of the picture it found them in.
    std::vector<LaidOutRow> lastLookRows;
    QSize lastLookSize;
    const auto readUpright = [&](const QImage& grey) {
        lastLookSize = grey.size();
        return readNameLines(api, grey, placementOf(grey), RowOrder::LikeliestNames,
                             kWholeLookShare, work, &lastLookRows);
    };
    std::vector<PageLine> lines =
        readUpright(readyUpright(atFirstReadingSize(whole, plan.wholeReduction, plan)));
    if (!anyName(lines)) {
        // The finest look at the page, and the rows too small to read in it, read closer.
        const QImage grey = readyUpright(whole);
        if (plan.wholeReduction < plan.firstReduction) {
            lines = merged(lines, readUpright(grey));
        }
        if (!anyName(lines) && !aNameReadTooSmall(lines) && !grey.isNull()) {
            // The last look was at this picture when its size is the same.
            const std::vector<PageLine> unread =
                unreadNameRows(api, grey, placementOf(grey),
                               lastLookSize == grey.size() ? &lastLookRows : nullptr, work);
            lines.insert(lines.end(), unread.begin(), unread.end());
            sortByTop(lines);
        }
    }
    lines = readSmallPrintCloser(api, page, std::move(lines), work);
    std::erase_if(lines, [](const PageLine& line) { return line.unread; });
    return {RecognizedText::Status::Read, joinLines(lines)};
}

} // namespace orvanta
