#pragma once

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

namespace orvanta {

// The five limits the caller sends; grey levels run from 0 to 255, ratio limits from 0 to 1.
struct LuminanceThresholds {
    double darkThreshold = 0.0;
    double brightThreshold = 0.0;
    double uniformityThreshold = 0.0;
    double darkRatioLimit = 0.0;
    double brightRatioLimit = 0.0;

    bool operator==(const LuminanceThresholds&) const = default;
};

// The ten values of one analysis. A default-constructed value is the zero answer given for
// every picture that cannot be processed.
struct LuminanceAnalysis {
    bool mostlyDark = false;
    bool mostlyBright = false;
    bool veryUniform = false;
    double meanLuminance = 0.0;
    double standardDeviation = 0.0;
    double darkPixelRatio = 0.0;
    double brightPixelRatio = 0.0;
    qint64 totalSamples = 0;
    qint64 darkPixelCount = 0;
    qint64 brightPixelCount = 0;

    bool operator==(const LuminanceAnalysis&) const = default;

    // The channel answer: the flags as booleans, four doubles and three 64-bit integers.
    QVariantMap toMap() const;
};

// The longer side of the picture the samples are read from; larger pictures are scaled down.
inline constexpr int kAnalysisMaxSidePx = 512;
// Distance in pixels between two samples, in both directions.
inline constexpr int kSampleStepPx = 10;

// Loads the picture at `path` (format recognised from its content, stored orientation),
// desaturates it, scales it so that its longer side is at most kAnalysisMaxSidePx, samples
// every kSampleStepPx-th pixel of every kSampleStepPx-th row and measures the samples.
// Anything that fails on the way gives the zero answer.
LuminanceAnalysis analyzeLuminance(const QString& path, const LuminanceThresholds& thresholds);

} // namespace orvanta
