/*
 * Wraps the "media" list of an answer, delegating each element to MediaModel for reading, writing,
 * text and hashing. A single unreadable picture makes the whole read throw, so no partial list is
 * returned.
 */
#include "src/features/api_server/data/models/media_response_model.h"

#include "src/features/api_server/data/models/json_field_reader.h"

#include <QVariantList>

namespace orvanta {

MediaResponseModel MediaResponseModel::fromJson(const QVariantMap& json)
{
    const JsonFieldReader reader(json, QStringLiteral("MediaResponseModel"));
    MediaResponseModel model;
    const QList<QVariantMap> objects = reader.requireObjectList(QStringLiteral("media"));
    model.media.reserve(objects.size());
    for (const QVariantMap& object : objects) {
        model.media.append(MediaModel::fromJson(object));
    }
    return model;
}

QVariantMap MediaResponseModel::toJson() const
{
    QVariantList items;
    for (const MediaModel& item : media) {
        items.append(item.toJson());
    }
    // An empty list is still written as an empty "media" array, which fromJson requires.
    return QVariantMap{{QStringLiteral("media"), items}};
}

QString MediaResponseModel::toString() const
{
    return QStringLiteral("MediaResponseModel(media: ") + listToString(media) + QStringLiteral(")");
}

size_t qHash(const MediaResponseModel& model, size_t seed)
{
    seed = qHashMulti(seed, QStringLiteral("MediaResponseModel"), model.media.size());
    for (const MediaModel& item : model.media) {
        // Each hash seeds the next, so order counts: [a, b] and [b, a] generally differ, in line
        // with the list comparison.
        seed = qHashMulti(seed, item);
    }
    return seed;
}

} // namespace orvanta
