#pragma once

#include "src/features/media/mass_import/domain/entities/mass_media_entity.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvanta {

// One group of the mass import: the pictures of one patient, earliest first.
struct MassMediaGroupEntity {
    QDateTime startDate;
    QDateTime endDate;
    QList<MassMediaEntity> mediaList;
    // The most frequent name hint of the pictures, lower-cased and trimmed.
    std::optional<QString> dominantOcrPatientNameHint;

    QVariantMap toJson() const;
    QString toString() const;

    bool operator==(const MassMediaGroupEntity&) const = default;
};

size_t qHash(const MassMediaGroupEntity& group, size_t seed = 0);

} // namespace orvanta
