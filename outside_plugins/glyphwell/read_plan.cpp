#include "outside_plugins/glyphwell/read_plan.h"

#include <algorithm>

namespace orvanta {

namespace {

// The smallest print a name page is looked for in: capitals of 1/150 of the picture's shorter
// side (a 9-point name on an A4 sheet that fills the frame's height). The engine still finds
// lines of capitals kVisibleCapHeightPx high, though it may misread them.
constexpr qreal kSmallestNameCapFraction = 1.0 / 150;
constexpr qreal kVisibleCapHeightPx = 6;
// The whole page is decoded at no more pixels than this: any page of up to 50 megapixels at a
// quarter, where capitals of 1/150 of its height are visible.
constexpr qint64 kMaxWholePagePixels = 3'200'000;

} // namespace

int recognizedReduction(QSize stored, int maxSidePx)
{
    int reduction = 1;
    while (std::max(stored.width(), stored.height()) > maxSidePx) {
        stored = QSize((stored.width() + 1) / 2, (stored.height() + 1) / 2);
        reduction *= 2;
    }
    return reduction;
}

QSize recognizedSize(QSize size, int maxSidePx)
{
    const int reduction = recognizedReduction(size, maxSidePx);
    return QSize((size.width() + reduction - 1) / reduction,
                 (size.height() + reduction - 1) / reduction);
}

int reductionShowing(qreal capHeightPx, qreal wantedPx)
{
    int reduction = kMaxDctReduction;
    while (reduction > 1 && capHeightPx / reduction < wantedPx) {
        reduction /= 2;
    }
    return reduction;
}

qint64 pixelsAt(const QSize& stored, int reduction)
{
    return qint64((stored.width() + reduction - 1) / reduction) *
           ((stored.height() + reduction - 1) / reduction);
}

JpegReadPlan planJpegReading(QSize stored, int maxJpegSidePx)
{
    JpegReadPlan plan;
    plan.firstReduction = recognizedReduction(stored, maxJpegSidePx);
    plan.firstSize = recognizedSize(stored, maxJpegSidePx);
    const qreal smallestCapPx =
        std::min(stored.width(), stored.height()) * kSmallestNameCapFraction;
    plan.wholeReduction = std::min({plan.firstReduction, kMaxDctReduction,
                                    reductionShowing(smallestCapPx, kVisibleCapHeightPx)});
    while (plan.wholeReduction < kMaxDctReduction &&
           pixelsAt(stored, plan.wholeReduction) > kMaxWholePagePixels) {
        plan.wholeReduction *= 2;
    }
    return plan;
}

} // namespace orvanta
