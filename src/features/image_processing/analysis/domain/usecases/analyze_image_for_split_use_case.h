#pragma once

#include "src/features/image_processing/analysis/domain/repositories/i_image_analysis_repository.h"

#include <memory>

namespace orvanta {

// Measures one picture with the split limits: dark below grey 30, bright above 140, uniform
// below a deviation of 22, mostly dark above 85% of dark samples, mostly bright above 65%.
class AnalyzeImageForSplitUseCase {
public:
    static constexpr ImageSplitThresholds kThresholds{30.0, 140.0, 22.0, 0.85, 0.65};

    explicit AnalyzeImageForSplitUseCase(std::shared_ptr<IImageAnalysisRepository> repository);

    QCoro::Task<ImageSplitAnalysisResult> execute(QString path);

private:
    std::shared_ptr<IImageAnalysisRepository> m_repository;
};

} // namespace orvanta
