#pragma once

#include "src/features/image_processing/analysis/data/datasources/i_image_analysis_data_source.h"

namespace orvanta {

// The Windows back end has no analysis on this platform: every call fails with a StateError.
// Only the developer pages can select it.
class WindowsImageAnalysisDataSourceImpl : public IImageAnalysisDataSource {
public:
    QCoro::Task<ImageSplitAnalysisResult> analyze(QString path,
                                                  ImageSplitThresholds thresholds) override;
};

} // namespace orvanta
