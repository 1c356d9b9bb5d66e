#pragma once

#include "src/features/image_processing/analysis/domain/entities/image_split_analysis_result.h"
#include "src/features/image_processing/analysis/domain/entities/image_split_thresholds.h"

#include <QCoroTask>
#include <QString>

namespace orvanta {

// One back end of the split analysis: measures the picture file at `path` (a file-system path)
// against the thresholds.
class IImageAnalysisDataSource {
public:
    virtual ~IImageAnalysisDataSource() = default;

    virtual QCoro::Task<ImageSplitAnalysisResult> analyze(QString path,
                                                          ImageSplitThresholds thresholds) = 0;
};

} // namespace orvanta
