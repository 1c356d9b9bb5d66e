/*
 * Turns a group of pictures into a JSON map, a readable text and a hash, in each case asking the
 * pictures one by one for their own part.
 */
#include "src/features/media/mass_import/domain/entities/mass_media_group_entity.h"

#include "src/features/patient/domain/entities/patient_entity.h"

#include <QStringList>
#include <QVariantList>

namespace orvanta {

QVariantMap MassMediaGroupEntity::toJson() const
{
    QVariantList media;
    for (const MassMediaEntity& item : mediaList) {
        media.append(item.toJson());
    }
    // An absent hint is written as a null value, so the key is present in every map.
    return {{QStringLiteral("startDate"), isoDateTimeWithMilliseconds(startDate)},
            {QStringLiteral("endDate"), isoDateTimeWithMilliseconds(endDate)},
            {QStringLiteral("mediaList"), media},
            {QStringLiteral("dominantOcrPatientNameHint"),
             dominantOcrPatientNameHint ? QVariant(*dominantOcrPatientNameHint) : QVariant()}};
}

QString MassMediaGroupEntity::toString() const
{
    QStringList media;
    for (const MassMediaEntity& item : mediaList) {
        media.append(item.toString());
    }
    // All four values go into one arg call, which fills the places in a single pass, so a %1
    // inside a picture's text is left as it is.
    return QStringLiteral("MassMediaGroupEntity(startDate: %1, endDate: %2, mediaList: [%3], "
                          "dominantOcrPatientNameHint: %4)")
        .arg(isoDateTimeWithMilliseconds(startDate), isoDateTimeWithMilliseconds(endDate),
             media.join(QStringLiteral(", ")),
             dominantOcrPatientNameHint.value_or(QStringLiteral("null")));
}

size_t qHash(const MassMediaGroupEntity& group, size_t seed)
{
    size_t hash =
        qHashMulti(seed, group.startDate.toMSecsSinceEpoch(), group.endDate.toMSecsSinceEpoch(),
                   group.dominantOcrPatientNameHint.value_or(QString()));
    for (const MassMediaEntity& item : group.mediaList) {
        // Each picture's hash seeds the next one, so the order of the pictures counts, as it does
        // in operator==.
        hash = qHash(item, hash);
    }
    return hash;
}

} // namespace orvanta
