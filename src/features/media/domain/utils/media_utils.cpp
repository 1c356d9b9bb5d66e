#include "src/features/media/domain/utils/media_utils.h"

#include <algorithm>

namespace orvanta {

void MediaUtils::sortByDateDescMassMedia(QList<MassMediaEntity>& media)
{
    std::stable_sort(media.begin(), media.end(),
                     [](const MassMediaEntity& left, const MassMediaEntity& right) {
                         return left.lastModifiedDate < right.lastModifiedDate;
                     });
}

} // namespace orvanta
