/*
 * Puts the domain's repository interface on top of one data source. The back end is chosen by
 * whoever constructs it, and the shared pointer must not be null because every call goes through
 * it unchecked.
 */
#pragma once

#include "src/features/image_processing/analysis/data/datasources/i_image_analysis_data_source.h"
#include "src/features/image_processing/analysis/domain/repositories/i_image_analysis_repository.h"

#include <memory>

namespace orvanta {

// Hands every analysis to its data source, failures included.
class ImageAnalysisRepositoryImpl : public IImageAnalysisRepository {
public:
    explicit ImageAnalysisRepositoryImpl(std::shared_ptr<IImageAnalysisDataSource> dataSource);

    QCoro::Task<ImageSplitAnalysisResult> analyzeImage(QString path,
                                                       ImageSplitThresholds thresholds) override;

private:
    std::shared_ptr<IImageAnalysisDataSource> m_dataSource;
};

} // namespace orvanta
