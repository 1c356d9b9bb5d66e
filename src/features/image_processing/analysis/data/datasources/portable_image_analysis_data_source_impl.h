#pragma once

#include "src/features/image_processing/analysis/data/datasources/i_image_analysis_data_source.h"

#include <memory>

class QThreadPool;

namespace orvanta {

// The in-app analysis: decodes and samples the picture on a worker thread of its own and
// reads the worker's answer map. Never fails for a picture it cannot read: that picture gets
// the zero answer. It decodes pictures at full size, so it analyses one picture at a time
// however many are asked at once.
class PortableImageAnalysisDataSourceImpl : public IImageAnalysisDataSource {
public:
    PortableImageAnalysisDataSourceImpl();
    ~PortableImageAnalysisDataSourceImpl() override;

    // The one instance every router shares.
    static std::shared_ptr<PortableImageAnalysisDataSourceImpl> shared();

    QCoro::Task<ImageSplitAnalysisResult> analyze(QString path,
                                                  ImageSplitThresholds thresholds) override;

private:
    std::unique_ptr<QThreadPool> m_worker;
};

} // namespace orvanta
