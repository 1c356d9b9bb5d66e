#pragma once

#include <QSize>
#include <QtGlobal>

namespace orvanta {

// The largest reduction JPEG's DCT scaling gives in one step.
inline constexpr int kMaxDctReduction = 8;

// Larger pictures are read at a half, a quarter... of their size: the smallest halving at which
// the longer side fits.
int recognizedReduction(QSize stored, int maxSidePx);

// Halving a side rounded up again and again gives that side over the reduction, rounded up.
QSize recognizedSize(QSize size, int maxSidePx);

// The smallest halving (1, 2, 4 or 8) at which capitals of `capHeightPx` are still at least
// `wantedPx` high.
int reductionShowing(qreal capHeightPx, qreal wantedPx);

// The pixels of a picture of `stored` size decoded at 1/reduction.
qint64 pixelsAt(const QSize& stored, int reduction);

// How a JPEG page is decoded and first read. The page is decoded once, at `wholeReduction`:
// where the smallest print a name is written in (capitals of 1/150 of the shorter side) is
// visible to the engine, within a bound on the pixels. It is read first at `firstReduction`
// (its longer side within the most a JPEG page is read at), where the engine reads large print
// best; that picture is made from the decoded one.
struct JpegReadPlan {
    int firstReduction = 1;
    QSize firstSize;
    int wholeReduction = 1;
};

JpegReadPlan planJpegReading(QSize stored, int maxJpegSidePx);

} // namespace orvanta
