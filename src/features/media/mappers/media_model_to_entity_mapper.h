#pragma once

#include "src/features/api_server/data/models/media_model.h"
#include "src/features/media/domain/entities/media_entity.h"

namespace orvanta {

// The server's picture record as the application's picture value. Never fails: a date that
// does not read becomes the current local time.
class MediaModelToEntityMapper {
public:
    static MediaEntity map(const MediaModel& model);
    // The last path segment without its last extension (a leading dot is no extension).
    static QString nameFromId(const QString& id);
};

} // namespace orvanta
