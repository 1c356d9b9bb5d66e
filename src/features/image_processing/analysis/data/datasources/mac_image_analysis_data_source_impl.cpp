/*
 * Sends the path and thresholds as one argument map over a method channel and converts the reply
 * into the result type.
 */
#include "src/features/image_processing/analysis/data/datasources/mac_image_analysis_data_source_impl.h"

#include "engine/binary_messenger.h"
#include "src/core/utils/state_error.h"

namespace orvanta {

QCoro::Task<ImageSplitAnalysisResult>
MacImageAnalysisDataSourceImpl::analyze(QString path, ImageSplitThresholds thresholds)
{
    const MethodChannel channel(QString::fromLatin1(kChannel));
    const QVariantMap arguments = thresholds.toArguments(path);
    const QVariant answer =
        co_await channel.invokeMethod(QStringLiteral("analyzeImage"), arguments);
    // Tested before the conversion, so a missing answer is reported as such and not as an
    // unreadable one.
    if (answer.isNull()) {
        throw StateError(QStringLiteral("analyzeImage returned null"));
    }
    co_return ImageSplitAnalysisResult::fromMap(answer);
}

} // namespace orvanta
