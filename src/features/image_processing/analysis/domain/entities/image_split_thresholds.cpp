/*
 * Packs the limits and the path into one argument map and reads the limits back, using the same
 * key names on both sides.
 */
#include "src/features/image_processing/analysis/domain/entities/image_split_thresholds.h"

namespace orvanta {

QVariantMap ImageSplitThresholds::toArguments(const QString& path) const
{
    return QVariantMap{
        {QStringLiteral("path"), path},
        {QStringLiteral("darkThreshold"), darkThreshold},
        {QStringLiteral("brightThreshold"), brightThreshold},
        {QStringLiteral("uniformityThreshold"), uniformityThreshold},
        {QStringLiteral("darkRatioLimit"), darkRatioLimit},
        {QStringLiteral("brightRatioLimit"), brightRatioLimit},
    };
}

ImageSplitThresholds ImageSplitThresholds::fromArguments(const QVariantMap& arguments)
{
    // A missing key or a value that is not a number gives 0.0, not the default of the struct.
    const auto number = [&arguments](const char* key) {
        return arguments.value(QString::fromLatin1(key)).toDouble();
    };
    // The values are matched by position, so this order must follow the field declarations.
    return ImageSplitThresholds{number("darkThreshold"), number("brightThreshold"),
                                number("uniformityThreshold"), number("darkRatioLimit"),
                                number("brightRatioLimit")};
}

} // namespace orvanta
