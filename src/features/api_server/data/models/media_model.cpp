/*
 * Converts a picture record between its JSON object and the struct, and gives it a text form and a
 * hash. Reading needs all four keys and stops at the first bad one; other keys are ignored.
 */
#include "src/features/api_server/data/models/media_model.h"

#include "src/features/api_server/data/models/json_field_reader.h"

namespace orvanta {

MediaModel MediaModel::fromJson(const QVariantMap& json)
{
    const JsonFieldReader reader(json, QStringLiteral("MediaModel"));
    MediaModel model;
    model.id = reader.requireString(QStringLiteral("id"));
    model.mimeType = reader.requireString(QStringLiteral("mimeType"));
    // A fractional size is cut, so 12.7 becomes 12.
    model.size = reader.requireInt(QStringLiteral("size"));
    // Taken as text and not parsed, so a malformed date isn't noticed here.
    model.mediaDate = reader.requireString(QStringLiteral("mediaDate"));
    return model;
}

QVariantMap MediaModel::toJson() const
{
    return QVariantMap{{QStringLiteral("id"), id},
                       {QStringLiteral("mimeType"), mimeType},
                       {QStringLiteral("size"), size},
                       {QStringLiteral("mediaDate"), mediaDate}};
}

QString MediaModel::toString() const
{
    return QStringLiteral("MediaModel(id: ") + id + QStringLiteral(", mimeType: ") + mimeType +
           QStringLiteral(", size: ") + QString::number(size) + QStringLiteral(", mediaDate: ") +
           mediaDate + QStringLiteral(")");
}

size_t qHash(const MediaModel& model, size_t seed)
{
    // Covers the same four fields as operator==, so equal models hash equally; keep both in step.
    return qHashMulti(seed, QStringLiteral("MediaModel"), model.id, model.mimeType, model.size,
                      model.mediaDate);
}

} // namespace orvanta
