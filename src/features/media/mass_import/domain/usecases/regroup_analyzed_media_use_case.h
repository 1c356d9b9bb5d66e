#pragma once

#include "src/features/media/mass_import/domain/services/i_media_grouping_service.h"

#include <memory>

namespace orvanta {

// Groups again after the user changed a picture's split flag, with the one-hour gap.
class RegroupAnalyzedMediaUseCase {
public:
    explicit RegroupAnalyzedMediaUseCase(std::shared_ptr<IMediaGroupingService> groupingService);

    QCoro::Task<QList<MassMediaGroupEntity>> execute(QList<MassMediaEntity> media);

private:
    std::shared_ptr<IMediaGroupingService> m_groupingService;
};

} // namespace orvanta
