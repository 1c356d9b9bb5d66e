#pragma once

#include "src/features/media/mass_import/domain/entities/mass_media_group_entity.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orvanta {

// The page's copy of a group; every mass import operation names a group by its key.
struct MassMediaGroupModel {
    QDateTime startDate;
    QDateTime endDate;
    QList<MassMediaEntity> mediaList;
    std::optional<QString> dominantOcrPatientNameHint;
    // Unique among the groups of one list (see withUniqueKeys).
    QString groupKey;

    // The start's and end's milliseconds since 1970 (UTC, rounded toward minus infinity),
    // joined by a hyphen.
    static QString baseKey(const QDateTime& startDate, const QDateTime& endDate);

    // One model per group, in order. Two groups with the same start and end would share a key
    // and so a patient: the second and later ones get "#2", "#3"... in group order.
    static QList<MassMediaGroupModel> fromEntities(const QList<MassMediaGroupEntity>& groups);

    bool operator==(const MassMediaGroupModel&) const = default;
};

} // namespace orvanta
