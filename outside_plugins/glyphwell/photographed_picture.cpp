/*
 * Reads a decoded grey page in one look or two. A look scales and cleans the page, has the engine
 * read it within a fixed share of rows, and places the lines at full size. Those common
 * coordinates let a second look be merged with the first line by line.
 */
#include "outside_plugins/glyphwell/photographed_picture.h"

#include "outside_plugins/glyphwell/line_reader.h"
#include "outside_plugins/glyphwell/paper_flattening.h"
#include "outside_plugins/glyphwell/read_plan.h"
#include "outside_plugins/glyphwell/reading_choice.h"

#include <algorithm>

namespace orvanta {

namespace {

constexpr qint64 kMostScreenPixels = qint64(3840) * 2160;

// A look at the whole page at `size`, its lines placed on the page at its full size.
std::vector<PageLine> lookAt(tesseract::TessBaseAPI* api, const QImage& grey, QSize size,
                             ReadingWork& work)
{
    const QImage picture = readyToLookAt(
        size == grey.size() ? grey
                            : grey.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    if (picture.isNull()) {
        return {};
    }
    // The scales come from the picture's actual sides, since rounding can make them differ: 4001 x
    // 3000 looked at as 1001 x 750 gives about 3.997 across and 4 down.
    const Placement placement{
        {0, 0}, {qreal(grey.width()) / picture.width(), qreal(grey.height()) / picture.height()}};
    return readNameLines(api, picture, placement, RowOrder::LikeliestNames, kWholeLookShare, work);
}

} // namespace

bool isPhotographSized(QSize size)
{
    return qint64(size.width()) * size.height() > kMostScreenPixels;
}

RecognizedText recognizePhotographedPicture(tesseract::TessBaseAPI* api, const QImage& grey,
                                            ReadingWork& work)
{
    const JpegReadPlan plan = planJpegReading(grey.size(), TextRecognizer::kMaxJpegReadSidePx);
    std::vector<PageLine> lines = lookAt(api, grey, plan.firstSize, work);
    // The pixel bound can raise wholeReduction to firstReduction or beyond; a second look would
    // then show no more detail.
    if (std::none_of(lines.begin(), lines.end(), mayBeAName) &&
        plan.wholeReduction < plan.firstReduction) {
        const QSize finer = recognizedSize(grey.size(), std::max(grey.width(), grey.height()) /
                                                            plan.wholeReduction);
        lines = merged(lines, lookAt(api, grey, finer, work));
    }
    // Unread lines stay until after the merge, which tests their flag, and are dropped before the
    // text is joined.
    std::erase_if(lines, [](const PageLine& line) { return line.unread; });
    return {RecognizedText::Status::Read, joinLines(lines)};
}

} // namespace orvanta
