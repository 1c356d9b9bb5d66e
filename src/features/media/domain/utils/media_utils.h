#pragma once

#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/media/domain/entities/media_group_model.h"

#include <QList>

#include <algorithm>

namespace orvanta {

// Picture orders and day groups.
class MediaUtils {
public:
    // Sorts in place by date, earliest first (instants compared), and answers the list.
    static QList<MediaEntity>& sortByDateDesc(QList<MediaEntity>& list);
    // One group per calendar day that the pictures' dates hold as they are (a UTC date gives
    // its UTC day, a local date its local day), newest day first, each day earliest first.
    static QList<MediaGroupModel> groupMediaByDate(const QList<MediaEntity>& list);
    // The pictures of groupMediaByDate, group after group.
    static QList<MediaEntity> sortMediaList(const QList<MediaEntity>& list);

    // The same order as sortByDateDesc, for the mass import's local pictures (anything with a
    // lastModifiedDate).
    template <typename Local> static QList<Local>& sortByDateDescMassMedia(QList<Local>& list)
    {
        std::stable_sort(list.begin(), list.end(), [](const Local& a, const Local& b) {
            return a.lastModifiedDate.toMSecsSinceEpoch() < b.lastModifiedDate.toMSecsSinceEpoch();
        });
        return list;
    }
};

} // namespace orvanta
