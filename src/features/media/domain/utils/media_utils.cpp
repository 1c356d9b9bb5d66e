/*
 * Orders pictures by time and gathers them by calendar day. The flat order is built from the day
 * groups, so both views agree.
 */
#include "src/features/media/domain/utils/media_utils.h"

#include <QDate>

namespace orvanta {

QList<MediaEntity>& MediaUtils::sortByDateDesc(QList<MediaEntity>& list)
{
    return sortByDateDescMassMedia(list);
}

QList<MediaGroupModel> MediaUtils::groupMediaByDate(const QList<MediaEntity>& list)
{
    QList<MediaGroupModel> groups;
    // Runs parallel to groups: days[i] is the day of groups[i], so both lists must be appended to
    // together.
    QList<QDate> days;
    for (const MediaEntity& media : list) {
        const QDate day = media.lastModifiedDate.date();
        const qsizetype index = days.indexOf(day);
        if (index >= 0) {
            groups[index].medias.append(media);
        } else {
            days.append(day);
            groups.append(MediaGroupModel{QDateTime(day, QTime(0, 0), Qt::LocalTime), {media}});
        }
    }
    for (MediaGroupModel& group : groups) {
        sortByDateDesc(group.medias);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const MediaGroupModel& a, const MediaGroupModel& b) {
                         return a.date.date() > b.date.date();
                     });
    return groups;
}

// Days run newest first but times within a day run forward: 3 May 10:00, 4 May 09:00 and 4 May
// 08:00 come out as 4 May 08:00, 4 May 09:00, 3 May 10:00.
QList<MediaEntity> MediaUtils::sortMediaList(const QList<MediaEntity>& list)
{
    QList<MediaEntity> ordered;
    ordered.reserve(list.size());
    for (const MediaGroupModel& group : groupMediaByDate(list)) {
        ordered.append(group.medias);
    }
    return ordered;
}

} // namespace orvanta
