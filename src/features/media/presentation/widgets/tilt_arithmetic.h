#pragma once

#include <QPointF>
#include <QString>

namespace orvanta {

// The arithmetic behind the tilt ruler and the horizon tool, kept apart from the widgets so it
// can be checked on its own.

inline constexpr double kRulerMinDegrees = -45.0;
inline constexpr double kRulerMaxDegrees = 45.0;
// The tilt of the crop-and-rotate tool is held within a quarter of pi either way.
inline constexpr double kMaxTiltRad = 0.7853981633974483;

// The horizontal position of an angle on a ruler of width widthPx (90 degrees over the width).
double rulerXForDegrees(double degrees, double widthPx);
// The angle under position xPx of a ruler of width widthPx, held within -45 ... 45.
double rulerDegreesForX(double xPx, double widthPx);
// An angle clamped to the ruler's range.
double clampRulerDegrees(double degrees);
// The ruler's label: whole degrees, a plain hyphen for negative values, never "-0".
QString rulerLabel(double degrees);

// The angle in degrees of the line from start to end in screen coordinates (y grows
// downwards), folded into -90 < a <= 90 so both directions of one line give one angle.
double horizonLineAngleDegrees(QPointF start, QPointF end);
// Folds any angle in degrees into -90 < a <= 90 by half turns.
double foldHalfTurnDegrees(double degrees);

// The tilt that levels a drawn line of lineDegrees from the current tilt, in radians, held
// within -pi/4 ... pi/4.
double horizonTiltTargetRad(double currentTiltRad, double lineDegrees);
// Whether a drawn line is too steep to straighten by (more than 45 degrees either way).
bool horizonAngleTooSteep(double lineDegrees);

// The ease-in-out timing curve, the cubic Bezier through (0.42, 0) and (0.58, 1): progress for a
// time fraction t in 0 ... 1.
double easeInOut(double t);

// The tilt at step k (1 ... steps) of the straightening animation from start to target.
double tiltAnimationStep(double startRad, double targetRad, int step, int steps);

} // namespace orvanta
