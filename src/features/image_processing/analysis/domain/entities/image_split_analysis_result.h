#pragma once

#include <QVariant>
#include <QVariantMap>
#include <QtGlobal>

#include <optional>

namespace orvanta {

// What one picture's split analysis found. The three flags are always there; the numbers are
// absent when a back end did not give them.
struct ImageSplitAnalysisResult {
    bool mostlyDark = false;
    bool mostlyBright = false;
    bool veryUniform = false;
    std::optional<double> meanLuminance;
    std::optional<double> standardDeviation;
    std::optional<double> darkPixelRatio;
    std::optional<double> brightPixelRatio;
    std::optional<qint64> totalSamples;
    std::optional<qint64> darkPixelCount;
    std::optional<qint64> brightPixelCount;

    bool operator==(const ImageSplitAnalysisResult&) const = default;

    bool isSplitPicture() const { return mostlyDark || mostlyBright || veryUniform; }

    // Reads an answer map: the flags must be booleans, each number a number of its own type or
    // absent (null counts as absent). Anything else throws FormatException.
    static ImageSplitAnalysisResult fromMap(const QVariant& answer);
    QVariantMap toMap() const;

    // The result given to a picture whose analysis failed: no flag, no number.
    static const ImageSplitAnalysisResult& neutral();
    // The answer for a picture that cannot be read: no flag, every number 0.
    static ImageSplitAnalysisResult zero();
};

} // namespace orvanta
