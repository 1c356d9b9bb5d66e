/*
 * Gives the picture value its JSON map, text form, equality and hash. Equality and hash must
 * change together, as equal entities have to hash alike.
 */
#include "src/features/media/domain/entities/media_entity.h"

#include "src/features/patient/domain/entities/patient_entity.h"

namespace orvanta {

QVariantMap MediaEntity::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("lastModifiedDate"), isoDateTimeWithMilliseconds(lastModifiedDate)},
            {QStringLiteral("mimeType"), mimeType},
            {QStringLiteral("size"), size}};
}

QString MediaEntity::toString() const
{
    // The arguments are filled in by one call, so a "%1" inside a name stays as it is.
    return QStringLiteral("MediaEntity(id: %1, name: %2, lastModifiedDate: %3, mimeType: %4, "
                          "size: %5)")
        .arg(id, name, isoDateTimeWithMilliseconds(lastModifiedDate), mimeType,
             QString::number(size));
}

bool MediaEntity::operator==(const MediaEntity& other) const
{
    // Date comparison looks at the instant alone: 12:00 UTC equals 14:00 at +02:00. This flag
    // tells those two apart.
    const bool sameUtcFlag =
        (lastModifiedDate.timeSpec() == Qt::UTC) == (other.lastModifiedDate.timeSpec() == Qt::UTC);
    return id == other.id && name == other.name && lastModifiedDate == other.lastModifiedDate &&
           sameUtcFlag && mimeType == other.mimeType && size == other.size;
}

size_t qHash(const MediaEntity& media, size_t seed)
{
    // Hashes the instant and the UTC flag, the same two things equality compares.
    return qHashMulti(seed, media.id, media.name, media.lastModifiedDate.toMSecsSinceEpoch(),
                      media.lastModifiedDate.timeSpec() == Qt::UTC, media.mimeType, media.size);
}

} // namespace orvanta
