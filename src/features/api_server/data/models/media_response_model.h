#pragma once

#include "src/features/api_server/data/models/media_model.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace orvanta {

// The pictures of one patient, in the server's order (answer of GET
// /api/users/{user}/patients/{patient}/medias).
struct MediaResponseModel {
    QList<MediaModel> media;

    static MediaResponseModel fromJson(const QVariantMap& json);
    QVariantMap toJson() const;
    QString toString() const;

    bool operator==(const MediaResponseModel&) const = default;
};

size_t qHash(const MediaResponseModel& model, size_t seed = 0);

} // namespace orvanta
