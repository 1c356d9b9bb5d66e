#pragma once

#include "src/features/media/mass_import/domain/entities/mass_media_group_entity.h"

#include <QCoroTask>
#include <QList>

#include <chrono>

namespace orvanta {

// The longest time between two consecutive pictures of one group.
inline constexpr std::chrono::milliseconds kMaxGroupGap = std::chrono::hours(1);

// Cuts pictures, in time order, into groups at split pictures and at long gaps.
class IMediaGroupingService {
public:
    virtual ~IMediaGroupingService() = default;

    // Analyses each picture, reads the names on the bright or uniform split pictures, then
    // groups.
    virtual QCoro::Task<QList<MassMediaGroupEntity>> groupMedia(QList<MassMediaEntity> media) = 0;
    // Groups again with the split flags and hints the pictures hold; nothing is analysed or
    // read.
    virtual QCoro::Task<QList<MassMediaGroupEntity>>
    regroupAnalyzedMedia(std::chrono::milliseconds maxGap, QList<MassMediaEntity> media) = 0;
};

} // namespace orvanta
