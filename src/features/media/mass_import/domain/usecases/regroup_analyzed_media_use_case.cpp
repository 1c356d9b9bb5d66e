/*
 * Hands the pictures to the grouping service with the fixed gap limit, so only changed split flags
 * or times can move the cuts.
 */
#include "src/features/media/mass_import/domain/usecases/regroup_analyzed_media_use_case.h"

namespace orvanta {

RegroupAnalyzedMediaUseCase::RegroupAnalyzedMediaUseCase(
    std::shared_ptr<IMediaGroupingService> groupingService)
    : m_groupingService(std::move(groupingService))
{}

QCoro::Task<QList<MassMediaGroupEntity>>
RegroupAnalyzedMediaUseCase::execute(QList<MassMediaEntity> media)
{
    co_return co_await m_groupingService->regroupAnalyzedMedia(kMaxGroupGap, media);
}

} // namespace orvanta
