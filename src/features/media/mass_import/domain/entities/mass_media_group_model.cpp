/*
 * Turns a list of groups into keyed models, counting how often each pair of start and end has
 * already come up.
 */
#include "src/features/media/mass_import/domain/entities/mass_media_group_model.h"

#include <QHash>

namespace orvanta {

QString MassMediaGroupModel::baseKey(const QDateTime& startDate, const QDateTime& endDate)
{
    return QString::number(startDate.toMSecsSinceEpoch()) + QLatin1Char('-') +
           QString::number(endDate.toMSecsSinceEpoch());
}

QList<MassMediaGroupModel>
MassMediaGroupModel::fromEntities(const QList<MassMediaGroupEntity>& groups)
{
    QList<MassMediaGroupModel> models;
    models.reserve(groups.size());
    QHash<QString, int> seen;
    for (const MassMediaGroupEntity& group : groups) {
        const QString base = baseKey(group.startDate, group.endDate);
        // A base not seen yet starts at 0, so its first group counts 1 and keeps the plain key:
        // two groups from 1000 to 5000 ms get "1000-5000" and "1000-5000#2".
        const int count = ++seen[base];
        QString key = count == 1 ? base : base + QLatin1Char('#') + QString::number(count);
        models.append(MassMediaGroupModel{group.startDate, group.endDate, group.mediaList,
                                          group.dominantOcrPatientNameHint, key});
    }
    return models;
}

} // namespace orvanta
