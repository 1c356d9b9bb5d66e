/*
 * Tests whether a crop lies within both the frame and the tilted picture, and finds a nearby
 * rectangle that does when it doesn't. Both shapes are reduced to eight half-planes, so a test is
 * a handful of dot products and the allowed region is convex, which the searches rely on. One
 * search scales a crop and works on the places its centre may take; the other bisects between two
 * rectangles. Nothing is kept between calls: the planes are rebuilt from the geometry and the
 * picture size each time.
 */
#include "platform/widgets/image_editor/covered_crop.h"

#include <QList>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace orvanta {

namespace {
// How far outside a point may lie and still count as inside: rounding, not geometry.
constexpr double kTolerancePx = 1e-6;
// Each step halves an interval that starts at length 1, so 48 steps leave about 4e-15 of it, far
// less than kTolerancePx even across thousands of pixels.
constexpr int kBisectionSteps = 48;

// The points p with normal . p <= offset.
struct HalfPlane {
    // Points outwards and has unit length in coverPlanes, so dot(normal, p) - offset is a distance
    // in pixels and can be compared with kTolerancePx.
    QPointF normal;
    double offset = 0.0;
};

double dot(QPointF a, QPointF b)
{
    return a.x() * b.x() + a.y() * b.y();
}

// The frame and the tilted picture, each as four half-planes of the frame's coordinates.
std::array<HalfPlane, 8> coverPlanes(const EditorGeometry& geometry, QSizeF pictureSize)
{
    const double width = pictureSize.width();
    const double height = pictureSize.height();
    std::array<HalfPlane, 8> planes{{
        {QPointF(-1, 0), 0.0},
        {QPointF(1, 0), width},
        {QPointF(0, -1), 0.0},
        {QPointF(0, 1), height},
    }};
    const QPolygonF tilted =
        tiltTransform(geometry, pictureSize).map(QPolygonF(QRectF(QPointF(0, 0), pictureSize)));
    const QPointF centre(width / 2.0, height / 2.0);
    for (int edge = 0; edge < 4; ++edge) {
        const QPointF from = tilted.at(edge);
        // A polygon made from a rectangle is closed: it has five points, the last repeating the
        // first, so edge + 1 is valid for the fourth edge too.
        const QPointF to = tilted.at(edge + 1);
        const QPointF along = to - from;
        const double length = std::max(std::hypot(along.x(), along.y()), 1e-12);
        QPointF normal(along.y() / length, -along.x() / length);
        // The direction is settled by the frame's centre, not by the order of the corners, so a
        // mirroring transform does no harm. This needs the centre to lie inside the tilted
        // picture.
        if (dot(normal, centre - from) > 0) {
            normal = -normal;
        }
        planes[4 + edge] = {normal, dot(normal, from)};
    }
    return planes;
}

bool inside(QPointF point, const std::array<HalfPlane, 8>& planes)
{
    return std::all_of(planes.begin(), planes.end(), [point](const HalfPlane& plane) {
        return dot(plane.normal, point) <= plane.offset + kTolerancePx;
    });
}

bool rectInside(const QRectF& rect, const std::array<HalfPlane, 8>& planes)
{
    // The four corners are enough because the region is convex: when they are inside, so is
    // everything between them.
    const QPointF corners[4] = {rect.topLeft(), rect.topRight(), rect.bottomRight(),
                                rect.bottomLeft()};
    return std::all_of(std::begin(corners), std::end(corners),
                       [&planes](QPointF corner) { return inside(corner, planes); });
}

// Cuts a convex polygon down to one half-plane.
QList<QPointF> clipped(const QList<QPointF>& polygon, const HalfPlane& plane)
{
    QList<QPointF> result;
    const qsizetype count = polygon.size();
    for (qsizetype index = 0; index < count; ++index) {
        const QPointF current = polygon.at(index);
        const QPointF next = polygon.at((index + 1) % count);
        const double here = dot(plane.normal, current) - plane.offset;
        const double there = dot(plane.normal, next) - plane.offset;
        if (here <= 0) {
            result.append(current);
        }
        // A point exactly on the line is kept above and makes no crossing here, so it isn't added
        // twice. With here = -2 and there = 6 the cut is at -2 / -8, a quarter of the way to the
        // next point.
        if ((here < 0 && there > 0) || (here > 0 && there < 0)) {
            result.append(current + (next - current) * (here / (here - there)));
        }
    }
    return result;
}

// Where the centre of a rectangle of half-size halfSize may lie for the rectangle to stay
// inside every plane: each plane pulled in by the rectangle's reach towards it.
QList<QPointF> centreRegion(const std::array<HalfPlane, 8>& planes, QSizeF halfSize,
                            const QRectF& frame)
{
    QList<QPointF> region = {frame.topLeft(), frame.topRight(), frame.bottomRight(),
                             frame.bottomLeft()};
    for (const HalfPlane& plane : planes) {
        // The reach is how far the rectangle extends from its centre along the normal. With a
        // half-size of 40 by 30 and a normal of (0.6, 0.8) it is 24 + 24 = 48, so an offset of 100
        // becomes 52 for the centre.
        const double reach = halfSize.width() * std::abs(plane.normal.x()) +
                             halfSize.height() * std::abs(plane.normal.y());
        region = clipped(region, {plane.normal, plane.offset - reach});
        if (region.isEmpty()) {
            break;
        }
    }
    return region;
}

QPointF nearestOnSegment(QPointF point, QPointF from, QPointF to)
{
    const QPointF along = to - from;
    const double lengthSquared = dot(along, along);
    // A region of a single point gives a segment from that point to itself, which would divide by
    // zero below.
    if (lengthSquared <= 0) {
        return from;
    }
    const double t = std::clamp(dot(point - from, along) / lengthSquared, 0.0, 1.0);
    return from + along * t;
}

QPointF nearestInRegion(QPointF point, const QList<QPointF>& region)
{
    // The region must not be empty. Only its border is searched, so a point inside would be moved
    // out to an edge; coveredCrop therefore tries the crop's own centre first.
    QPointF best = region.first();
    double bestDistance = std::numeric_limits<double>::max();
    const qsizetype count = region.size();
    for (qsizetype index = 0; index < count; ++index) {
        const QPointF candidate =
            nearestOnSegment(point, region.at(index), region.at((index + 1) % count));
        const double distance = std::hypot(candidate.x() - point.x(), candidate.y() - point.y());
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

QRectF lerpRect(const QRectF& from, const QRectF& to, double t)
{
    const auto lerp = [t](double a, double b) {
        return a + (b - a) * t;
    };
    return QRectF(QPointF(lerp(from.left(), to.left()), lerp(from.top(), to.top())),
                  QPointF(lerp(from.right(), to.right()), lerp(from.bottom(), to.bottom())));
}
} // namespace

bool isCoveredCrop(const QRectF& rect, const EditorGeometry& geometry, QSizeF pictureSize)
{
    return rectInside(rect.normalized(), coverPlanes(geometry, pictureSize));
}

QRectF coveredCrop(const EditorGeometry& geometry, QSizeF pictureSize)
{
    const QRectF crop = geometry.crop.normalized();
    if (crop.isEmpty() || pictureSize.isEmpty()) {
        return crop;
    }
    const std::array<HalfPlane, 8> planes = coverPlanes(geometry, pictureSize);
    if (rectInside(crop, planes)) {
        return crop;
    }
    // The largest scale of the crop that fits somewhere: the region of possible centres
    // shrinks as the scale grows, and the frame's own centre always fits at a small scale.
    const QRectF frame(QPointF(0, 0), pictureSize);
    const QSizeF half = crop.size() / 2.0;
    double fits = 0.0;
    double tooLarge = 1.0;
    // Tried at full size first: a crop that fits somewhere unscaled only has to move, and the
    // bisection is skipped.
    QList<QPointF> region = centreRegion(planes, half, frame);
    if (region.isEmpty()) {
        for (int step = 0; step < kBisectionSteps; ++step) {
            const double scale = (fits + tooLarge) / 2.0;
            QList<QPointF> candidate = centreRegion(planes, half * scale, frame);
            if (candidate.isEmpty()) {
                tooLarge = scale;
            } else {
                fits = scale;
                // The region is replaced together with fits, so the placement below uses centres
                // that belong to the scale found.
                region = std::move(candidate);
            }
        }
        if (region.isEmpty()) {
            return QRectF(frame.center(), QSizeF(0, 0));
        }
    } else {
        fits = 1.0;
    }
    // The centre moves as little as it must.
    const QSizeF shown = crop.size() * fits;
    const auto placed = [shown](QPointF centre) {
        return QRectF(centre - QPointF(shown.width() / 2.0, shown.height() / 2.0), shown);
    };
    const QPointF centre = crop.center();
    // Shrinking alone may be enough, in which case the centre stays exactly where it was.
    return rectInside(placed(centre), planes) ? placed(centre)
                                              : placed(nearestInRegion(centre, region));
}

EditorGeometry coveredGeometry(const EditorGeometry& geometry, QSizeF pictureSize)
{
    EditorGeometry covered = geometry;
    covered.crop = coveredCrop(geometry, pictureSize);
    return covered;
}

QRectF furthestCoveredRect(const QRectF& from, const QRectF& to, const EditorGeometry& geometry,
                           QSizeF pictureSize)
{
    const std::array<HalfPlane, 8> planes = coverPlanes(geometry, pictureSize);
    // Without a covered start there is nothing to bisect from, so from comes back unchanged even
    // though it isn't covered.
    if (rectInside(to.normalized(), planes) || !rectInside(from.normalized(), planes)) {
        return rectInside(to.normalized(), planes) ? to : from;
    }
    // The rectangles that stay inside form one stretch from the start, as the region is convex.
    double reached = 0.0;
    double outside = 1.0;
    for (int step = 0; step < kBisectionSteps; ++step) {
        const double t = (reached + outside) / 2.0;
        // reached only moves to a position that passed the test, so the rectangle returned is a
        // covered one and not the first that fails.
        if (rectInside(lerpRect(from, to, t).normalized(), planes)) {
            reached = t;
        } else {
            outside = t;
        }
    }
    return lerpRect(from, to, reached);
}

} // namespace orvanta
