/*
 * Passes each path and its thresholds straight to the data source and returns the awaited answer;
 * an exception from there goes on to the caller.
 */
#include "src/features/image_processing/analysis/data/repositories/image_analysis_repository_impl.h"

namespace orvanta {

ImageAnalysisRepositoryImpl::ImageAnalysisRepositoryImpl(
    std::shared_ptr<IImageAnalysisDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{}

QCoro::Task<ImageSplitAnalysisResult>
ImageAnalysisRepositoryImpl::analyzeImage(QString path, ImageSplitThresholds thresholds)
{
    co_return co_await m_dataSource->analyze(path, thresholds);
}

} // namespace orvanta
