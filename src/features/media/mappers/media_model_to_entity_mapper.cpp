/*
 * Builds a picture entity from a server record, deriving the display name from the id and falling
 * back to the current time for an unreadable date.
 */
#include "src/features/media/mappers/media_model_to_entity_mapper.h"

#include "src/core/utils/iso_date_time.h"

namespace orvanta {

QString MediaModelToEntityMapper::nameFromId(const QString& id)
{
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    const QString segment = slash >= 0 ? id.mid(slash + 1) : id;
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    // "a/b/photo.v2.jpg" gives "photo.v2"; ".jpg" has its dot at 0 and stays whole, as does a name
    // without a dot.
    return dot > 0 ? segment.left(dot) : segment;
}

MediaEntity MediaModelToEntityMapper::map(const MediaModel& model)
{
    const std::optional<QDateTime> date = parseIsoDateTime(model.mediaDate);
    return MediaEntity{model.id, nameFromId(model.id), date ? *date : QDateTime::currentDateTime(),
                       model.mimeType, model.size};
}

} // namespace orvanta
