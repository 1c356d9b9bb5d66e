/*
 * Converts between ruler positions, degrees and tilt radians for straightening a picture, with no
 * state of its own. A pointer position becomes an angle through rulerDegreesForX, while a drawn
 * line passes from horizonLineAngleDegrees, which folds its direction, to horizonTiltTargetRad,
 * which turns it into a tilt. The way to that tilt is then cut into steps by tiltAnimationStep,
 * which takes its progress from easeInOut.
 */
#include "src/features/media/presentation/widgets/tilt_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvanta {

namespace {
constexpr double kRulerSpanDegrees = kRulerMaxDegrees - kRulerMinDegrees;

// One coordinate of the cubic Bezier from 0 to 1 with inner control values c1 and c2.
double bezierCoordinate(double s, double c1, double c2)
{
    const double inverse = 1.0 - s;
    return 3.0 * inverse * inverse * s * c1 + 3.0 * inverse * s * s * c2 + s * s * s;
}

// The derivative of bezierCoordinate by s, which the Newton steps in easeInOut divide by.
double bezierSlope(double s, double c1, double c2)
{
    const double inverse = 1.0 - s;
    return 3.0 * inverse * inverse * c1 + 6.0 * inverse * s * (c2 - c1) + 3.0 * s * s * (1.0 - c2);
}
} // namespace

double rulerXForDegrees(double degrees, double widthPx)
{
    // Nothing is clamped here, so an angle outside the range lands outside the ruler. On a width
    // of 900, 0 degrees gives 45 / 90 * 900 = 450.
    return (degrees - kRulerMinDegrees) / kRulerSpanDegrees * widthPx;
}

double rulerDegreesForX(double xPx, double widthPx)
{
    // Written as a negation so that a NaN width is caught along with zero and negative ones.
    if (!(widthPx > 0.0)) {
        return 0.0;
    }
    const double fraction = std::clamp(xPx / widthPx, 0.0, 1.0);
    return clampRulerDegrees(fraction * kRulerSpanDegrees + kRulerMinDegrees);
}

double clampRulerDegrees(double degrees)
{
    // std::clamp would hand a NaN back unchanged, so it is turned into 0 first.
    if (std::isnan(degrees)) {
        return 0.0;
    }
    return std::clamp(degrees, kRulerMinDegrees, kRulerMaxDegrees);
}

QString rulerLabel(double degrees)
{
    // Rounds halves away from zero, as a printed "-22.5" reads "-23".
    const long long whole = std::llround(degrees);
    return QString::number(whole);
}

double foldHalfTurnDegrees(double degrees)
{
    if (!std::isfinite(degrees)) {
        return 0.0;
    }
    // fmod keeps the sign and leaves less than one turn, so the loops run at most twice: 350
    // becomes 170, then -10, and -90 becomes 90.
    double folded = std::fmod(degrees, 360.0);
    while (folded > 90.0) {
        folded -= 180.0;
    }
    while (folded <= -90.0) {
        folded += 180.0;
    }
    return folded;
}

double horizonLineAngleDegrees(QPointF start, QPointF end)
{
    const double radians = std::atan2(end.y() - start.y(), end.x() - start.x());
    return foldHalfTurnDegrees(radians * 180.0 / std::numbers::pi);
}

bool horizonAngleTooSteep(double lineDegrees)
{
    return std::abs(lineDegrees) > 45.0;
}

double horizonTiltTargetRad(double currentTiltRad, double lineDegrees)
{
    const double target = currentTiltRad - lineDegrees * std::numbers::pi / 180.0;
    return std::clamp(target, -kMaxTiltRad, kMaxTiltRad);
}

double easeInOut(double t)
{
    constexpr double x1 = 0.42;
    constexpr double y1 = 0.0;
    constexpr double x2 = 0.58;
    constexpr double y2 = 1.0;
    if (t <= 0.0) {
        return 0.0;
    }
    if (t >= 1.0) {
        return 1.0;
    }
    // Solve x(s) = t by Newton steps, falling back on bisection where the slope is flat.
    double s = t;
    for (int iteration = 0; iteration < 8; ++iteration) {
        const double error = bezierCoordinate(s, x1, x2) - t;
        const double slope = bezierSlope(s, x1, x2);
        if (std::abs(error) < 1e-12) {
            return bezierCoordinate(s, y1, y2);
        }
        if (std::abs(slope) < 1e-9) {
            break;
        }
        s = std::clamp(s - error / slope, 0.0, 1.0);
    }
    // Also reached when eight Newton steps miss the tolerance. Halving works because x(s) rises
    // steadily from 0 to 1.
    double low = 0.0;
    double high = 1.0;
    for (int iteration = 0; iteration < 60; ++iteration) {
        s = (low + high) / 2.0;
        if (bezierCoordinate(s, x1, x2) < t) {
            low = s;
        } else {
            high = s;
        }
    }
    return bezierCoordinate(s, y1, y2);
}

double tiltAnimationStep(double startRad, double targetRad, int step, int steps)
{
    if (steps <= 0 || step >= steps) {
        return targetRad;
    }
    // The cast comes before the division, which would otherwise be a whole-number one and give 0
    // for every step before the last. Step 5 of 10 gives exactly half the way.
    return startRad + (targetRad - startRad) * easeInOut(static_cast<double>(step) / steps);
}

} // namespace orvanta
