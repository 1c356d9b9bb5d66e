#pragma once

#include <QString>
#include <QVariantMap>

namespace orvanta {

// The five limits of a split analysis. Grey levels run from 0 to 255, ratio limits from 0 to 1;
// every comparison with them is strict.
struct ImageSplitThresholds {
    double darkThreshold = 30.0;
    double brightThreshold = 140.0;
    double uniformityThreshold = 22.0;
    double darkRatioLimit = 0.85;
    double brightRatioLimit = 0.65;

    bool operator==(const ImageSplitThresholds&) const = default;

    // The argument map of one analysis: "path" and the five limits as doubles, under their own
    // names.
    QVariantMap toArguments(const QString& path) const;
    // The five limits of such a map, each number taken as a double.
    static ImageSplitThresholds fromArguments(const QVariantMap& arguments);
};

} // namespace orvanta
