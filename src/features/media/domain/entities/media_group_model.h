#pragma once

#include "src/features/media/domain/entities/media_entity.h"

#include <QDateTime>
#include <QList>

namespace orvanta {

// The pictures of one calendar day.
struct MediaGroupModel {
    // The day, as local midnight.
    QDateTime date;
    QList<MediaEntity> medias;

    bool operator==(const MediaGroupModel&) const = default;
};

} // namespace orvanta
