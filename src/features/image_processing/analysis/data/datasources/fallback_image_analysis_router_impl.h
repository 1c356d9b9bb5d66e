#pragma once

#include "src/features/image_processing/analysis/data/datasources/i_image_analysis_data_source.h"

#include <memory>

namespace orvanta {

// Asks the native analysis first; when it fails in any way, logs the failure and answers with
// the in-app analysis. A zero answer of the native side is a success.
class FallbackImageAnalysisRouterImpl : public IImageAnalysisDataSource {
public:
    FallbackImageAnalysisRouterImpl(std::shared_ptr<IImageAnalysisDataSource> native,
                                    std::shared_ptr<IImageAnalysisDataSource> portable);

    QCoro::Task<ImageSplitAnalysisResult> analyze(QString path,
                                                  ImageSplitThresholds thresholds) override;

private:
    std::shared_ptr<IImageAnalysisDataSource> m_native;
    std::shared_ptr<IImageAnalysisDataSource> m_portable;
};

} // namespace orvanta
