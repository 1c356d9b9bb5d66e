/*
 * Refuses every analysis, ignoring both the path and the thresholds.
 */
#include "src/features/image_processing/analysis/data/datasources/windows_image_analysis_data_source_impl.h"

#include "src/core/utils/state_error.h"

namespace orvanta {

QCoro::Task<ImageSplitAnalysisResult>
WindowsImageAnalysisDataSourceImpl::analyze(QString, ImageSplitThresholds)
{
    throw StateError(
        QStringLiteral("WindowsImageAnalysisDataSourceImpl used on non-Windows platform"));
    // Never reached, but it makes this a coroutine, so the error reaches whoever awaits the task.
    co_return ImageSplitAnalysisResult::neutral();
}

} // namespace orvanta
