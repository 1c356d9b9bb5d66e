/*
 * Turns run timings and analysis results into the French lines shown by the result dialogs. The
 * public functions are stateless and build on a few number formatters, so a value looks the same
 * wherever it appears. Comparison signs come from the flags already in the result, while the
 * limits come from the use case's thresholds; nothing is classified again here.
 */
#include "src/developer_pages/image_processing/image_processing_result_texts.h"

#include "src/features/image_processing/analysis/domain/usecases/analyze_image_for_split_use_case.h"

#include <array>
#include <charconv>
#include <cmath>

namespace orvanta {

namespace {

// Rounds for display and, as QString::number() ignores the locale, uses a point rather than the
// French comma.
QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

QString wholePercent(double ratio)
{
    // Rounds to the nearest whole number instead of truncating, so a product that lands just under
    // 85 still prints as "85%".
    return QString::number(std::llround(ratio * 100.0)) + QLatin1Char('%');
}

QString count(const std::optional<qint64>& value)
{
    return value ? QString::number(*value) : QStringLiteral("null");
}

// "Pixels sombres 90.0% > 85% (86/100)": the ratio, its comparison with the limit, the counts.
QString ratioLine(const QString& caption, const std::optional<double>& ratio, bool flagSet,
                  double limit, const std::optional<qint64>& pixels,
                  const std::optional<qint64>& samples)
{
    // The sign follows the flag, not the rounded number beside it: a ratio of 0.8504 with the flag
    // set prints "85.0% > 85%". The counts are shown as stored and the ratio is not derived from
    // them.
    return caption + oneDecimal(ratio.value_or(0.0) * 100.0) + QStringLiteral("% ") +
           (flagSet ? QStringLiteral("> ") : QStringLiteral("≤ ")) + wholePercent(limit) +
           QStringLiteral(" (") + count(pixels) + QLatin1Char('/') + count(samples) +
           QLatin1Char(')');
}

} // namespace

QString ImageProcessingResultTexts::shortestDecimal(double value)
{
    // Handled first because the digit check below would turn "inf" into "inf.0". A NaN compares
    // false with 0, so it needs its own test before the sign is looked at.
    if (!std::isfinite(value)) {
        return std::isnan(value)
                   ? QStringLiteral("NaN")
                   : (value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
    }
    std::array<char, 64> buffer{};
    // Without a format or precision, to_chars writes the shortest form that reads back exactly,
    // which fits well within 64 characters.
    const std::to_chars_result written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    QString text = QString::fromLatin1(buffer.data(), written.ptr - buffer.data());
    // 250 is written as "250" and gets ".0"; a form with an exponent such as "1e+23" is left
    // alone, since a suffix would change its meaning.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

QString ImageProcessingResultTexts::totalDuration(qint64 elapsedMs)
{
    return QStringLiteral("Durée totale: ") + QString::number(elapsedMs) + QStringLiteral("ms");
}

QString ImageProcessingResultTexts::averageDuration(qint64 elapsedMs, int pictureCount)
{
    // Divides as doubles to keep the fraction: 250 ms over 3 pictures gives 83.33333333333333, not
    // 83. A count of zero does not trap; it yields infinity, or NaN when the elapsed time is zero
    // too.
    const double average = static_cast<double>(elapsedMs) / static_cast<double>(pictureCount);
    return QStringLiteral("Durée moyenne par image: ") + shortestDecimal(average) +
           QStringLiteral("ms");
}

QString ImageProcessingResultTexts::pictureCount(int pictureCount)
{
    return QStringLiteral("Nombre d'images: ") + QString::number(pictureCount);
}

QString ImageProcessingResultTexts::splitLine(const ImageSplitAnalysisResult& result)
{
    return QStringLiteral("Split: ") +
           (result.isSplitPicture() ? QStringLiteral("true") : QStringLiteral("false"));
}

QString ImageProcessingResultTexts::meanLine(double meanLuminance)
{
    return QStringLiteral("Luminance moyenne: ") + oneDecimal(meanLuminance) +
           QStringLiteral(" (info générale)");
}

QString ImageProcessingResultTexts::uniformityLine(const ImageSplitAnalysisResult& result)
{
    const QString threshold =
        oneDecimal(AnalyzeImageForSplitUseCase::kThresholds.uniformityThreshold);
    // The sign comes from the flag and the numbers are rounded, so with a threshold of 22.0 a
    // deviation of 21.96 reads "22.0 < 22.0".
    const QString comparison =
        (result.veryUniform ? QStringLiteral("< ") : QStringLiteral("≥ ")) + threshold;
    return QStringLiteral("Écart-type ") + oneDecimal(result.standardDeviation.value_or(0.0)) +
           QLatin1Char(' ') + comparison + QStringLiteral(" (seuil: ") + threshold +
           QLatin1Char(')');
}

QString ImageProcessingResultTexts::darkLine(const ImageSplitAnalysisResult& result)
{
    return ratioLine(QStringLiteral("Pixels sombres "), result.darkPixelRatio, result.mostlyDark,
                     AnalyzeImageForSplitUseCase::kThresholds.darkRatioLimit, result.darkPixelCount,
                     result.totalSamples);
}

QString ImageProcessingResultTexts::brightLine(const ImageSplitAnalysisResult& result)
{
    return ratioLine(QStringLiteral("Pixels brillants "), result.brightPixelRatio,
                     result.mostlyBright, AnalyzeImageForSplitUseCase::kThresholds.brightRatioLimit,
                     result.brightPixelCount, result.totalSamples);
}

QString ImageProcessingResultTexts::textOrNone(const std::optional<QString>& text)
{
    // Falls back only when the optional is empty; an empty string that is present is returned as
    // it is.
    return text ? *text : kNoText;
}

} // namespace orvanta
