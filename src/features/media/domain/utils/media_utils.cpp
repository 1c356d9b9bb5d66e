#include "src/features/media/domain/utils/media_utils.h"

#include <QDate>
#include <QHash>

namespace orvanta {

QList<MediaEntity>& MediaUtils::sortByDateDesc(QList<MediaEntity>& list)
{
    return sortByDateDescMassMedia(list);
}

QList<MediaGroupModel> MediaUtils::groupMediaByDate(const QList<MediaEntity>& list)
{
    QList<MediaGroupModel> groups;
    QHash<QDate, qsizetype> groupOfDay;
    for (const MediaEntity& media : list) {
        const QDate day = media.lastModifiedDate.date();
        const auto known = groupOfDay.constFind(day);
        if (known != groupOfDay.constEnd()) {
            groups[known.value()].medias.append(media);
        } else {
            groupOfDay.insert(day, groups.size());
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

void MediaUtils::insertInDisplayOrder(QList<MediaEntity>& list, const MediaEntity& media)
{
    const auto comesBefore = [](const MediaEntity& a, const MediaEntity& b) {
        const QDate dayA = a.lastModifiedDate.date();
        const QDate dayB = b.lastModifiedDate.date();
        if (dayA != dayB) {
            return dayA > dayB;
        }
        return a.lastModifiedDate.toMSecsSinceEpoch() < b.lastModifiedDate.toMSecsSinceEpoch();
    };
    const auto position = std::lower_bound(list.begin(), list.end(), media, comesBefore);
    list.insert(position, media);
}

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
