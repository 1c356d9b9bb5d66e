#pragma once

#include "src/features/image_processing/analysis/data/datasources/i_image_analysis_data_source.h"

namespace orvanta {

// The native analysis: "analyzeImage" on the channel "orvanta/image_analysis". Fails with the
// channel's failure, with a StateError when the answer is null and with a FormatException when
// the answer cannot be read.
class MacImageAnalysisDataSourceImpl : public IImageAnalysisDataSource {
public:
    static constexpr const char* kChannel = "orvanta/image_analysis";

    QCoro::Task<ImageSplitAnalysisResult> analyze(QString path,
                                                  ImageSplitThresholds thresholds) override;
};

} // namespace orvanta
