/*
 * The domain's way to an analysis, free of any back end. The caller passes the limits with each
 * call, and the result or the failure arrives when the task is awaited.
 */
#pragma once

#include "src/features/image_processing/analysis/domain/entities/image_split_analysis_result.h"
#include "src/features/image_processing/analysis/domain/entities/image_split_thresholds.h"

#include <QCoroTask>
#include <QString>

namespace orvanta {

// Measures one picture file for the split analysis.
class IImageAnalysisRepository {
public:
    virtual ~IImageAnalysisRepository() = default;

    virtual QCoro::Task<ImageSplitAnalysisResult> analyzeImage(QString path,
                                                               ImageSplitThresholds thresholds) = 0;
};

} // namespace orvanta
