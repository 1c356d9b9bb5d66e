/*
 * Runs the analysis with the fixed limits of the class, so callers choose only the picture.
 * Repository failures pass through to the caller.
 */
#include "src/features/image_processing/analysis/domain/usecases/analyze_image_for_split_use_case.h"

namespace orvanta {

AnalyzeImageForSplitUseCase::AnalyzeImageForSplitUseCase(
    std::shared_ptr<IImageAnalysisRepository> repository)
    : m_repository(std::move(repository))
{}

QCoro::Task<ImageSplitAnalysisResult> AnalyzeImageForSplitUseCase::execute(QString path)
{
    co_return co_await m_repository->analyzeImage(path, kThresholds);
}

} // namespace orvanta
