/*
 * Converts an analysis result to and from a plain map and builds its two empty forms. Both
 * directions use the same key constants and matching value types, so what toMap writes fromMap
 * reads back as an equal result. Reading is strict about types: a value of another type throws and
 * is not converted.
 */
#include "src/features/image_processing/analysis/domain/entities/image_split_analysis_result.h"

#include "src/core/utils/require_json_map.h"

namespace orvanta {

namespace {

// The keys of the answer map. They are a contract with whatever produces or reads such a map, so a
// renamed flag makes reading throw and a renamed number silently reads as absent.
const QString kMostlyDark = QStringLiteral("mostlyDark");
const QString kMostlyBright = QStringLiteral("mostlyBright");
const QString kVeryUniform = QStringLiteral("veryUniform");
const QString kMeanLuminance = QStringLiteral("meanLuminance");
const QString kStandardDeviation = QStringLiteral("standardDeviation");
const QString kDarkPixelRatio = QStringLiteral("darkPixelRatio");
const QString kBrightPixelRatio = QStringLiteral("brightPixelRatio");
const QString kTotalSamples = QStringLiteral("totalSamples");
const QString kDarkPixelCount = QStringLiteral("darkPixelCount");
const QString kBrightPixelCount = QStringLiteral("brightPixelCount");

FormatException wrongType(const QString& key, const QVariant& value)
{
    return FormatException(QStringLiteral("Analysis answer: \"%1\" holds %2")
                               .arg(key, jsonTypeName(value))
                               .toStdString());
}

// A flag is required: a missing key gives an invalid QVariant, whose type is not Bool, and so
// throws.
bool readFlag(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::Bool) {
        throw wrongType(key, value);
    }
    return value.toBool();
}

// The null test comes before the type test, since an absent value has no Double type either. An
// integer is refused here: a mean of 12 stored as an int throws, while 12.0 is read.
std::optional<double> readDouble(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (value.isNull()) {
        return std::nullopt;
    }
    if (value.typeId() != QMetaType::Double) {
        throw wrongType(key, value);
    }
    return value.toDouble();
}

// Both integer widths are accepted and widened to 64 bits; a double such as 3.0 throws.
std::optional<qint64> readInteger(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (value.isNull()) {
        return std::nullopt;
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    default:
        throw wrongType(key, value);
    }
}

// An absent number becomes an invalid QVariant, so its key stays in the map and reads back as
// absent.
QVariant optionalValue(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalValue(const std::optional<qint64>& value)
{
    return value ? QVariant::fromValue<qint64>(*value) : QVariant();
}

} // namespace

// Stops at the first wrong value, so the caller gets either a complete result or an exception.
// Keys it does not know are ignored.
ImageSplitAnalysisResult ImageSplitAnalysisResult::fromMap(const QVariant& answer)
{
    if (answer.typeId() != QMetaType::QVariantMap) {
        throw FormatException(QStringLiteral("Analysis answer is not a map but %1")
                                  .arg(jsonTypeName(answer))
                                  .toStdString());
    }
    const QVariantMap map = answer.toMap();
    ImageSplitAnalysisResult result;
    result.mostlyDark = readFlag(map, kMostlyDark);
    result.mostlyBright = readFlag(map, kMostlyBright);
    result.veryUniform = readFlag(map, kVeryUniform);
    result.meanLuminance = readDouble(map, kMeanLuminance);
    result.standardDeviation = readDouble(map, kStandardDeviation);
    result.darkPixelRatio = readDouble(map, kDarkPixelRatio);
    result.brightPixelRatio = readDouble(map, kBrightPixelRatio);
    result.totalSamples = readInteger(map, kTotalSamples);
    result.darkPixelCount = readInteger(map, kDarkPixelCount);
    result.brightPixelCount = readInteger(map, kBrightPixelCount);
    return result;
}

QVariantMap ImageSplitAnalysisResult::toMap() const
{
    return QVariantMap{
        {kMostlyDark, mostlyDark},
        {kMostlyBright, mostlyBright},
        {kVeryUniform, veryUniform},
        {kMeanLuminance, optionalValue(meanLuminance)},
        {kStandardDeviation, optionalValue(standardDeviation)},
        {kDarkPixelRatio, optionalValue(darkPixelRatio)},
        {kBrightPixelRatio, optionalValue(brightPixelRatio)},
        {kTotalSamples, optionalValue(totalSamples)},
        {kDarkPixelCount, optionalValue(darkPixelCount)},
        {kBrightPixelCount, optionalValue(brightPixelCount)},
    };
}

// Built once, on the first call, and alive until the program ends, so the reference may be kept.
const ImageSplitAnalysisResult& ImageSplitAnalysisResult::neutral()
{
    static const ImageSplitAnalysisResult kNeutral;
    return kNeutral;
}

// Not equal to neutral(): a number that is 0 differs from one that is absent. The flags keep their
// default of false.
ImageSplitAnalysisResult ImageSplitAnalysisResult::zero()
{
    ImageSplitAnalysisResult result;
    result.meanLuminance = 0.0;
    result.standardDeviation = 0.0;
    result.darkPixelRatio = 0.0;
    result.brightPixelRatio = 0.0;
    result.totalSamples = 0;
    result.darkPixelCount = 0;
    result.brightPixelCount = 0;
    return result;
}

} // namespace orvanta
