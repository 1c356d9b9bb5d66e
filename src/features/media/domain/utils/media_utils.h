#pragma once

#include "src/features/media/mass_import/domain/entities/mass_media_entity.h"

#include <QList>

namespace orvanta {

class MediaUtils {
public:
    // Orders the pictures by date, earliest first; pictures of the same date keep their order.
    static void sortByDateDescMassMedia(QList<MassMediaEntity>& media);
};

} // namespace orvanta
