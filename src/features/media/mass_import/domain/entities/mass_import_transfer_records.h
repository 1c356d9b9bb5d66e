#pragma once

#include "src/features/media/mass_import/domain/entities/mass_media_entity.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvanta {

// One group's pictures to send to one patient.
struct MassImportTransferPlan {
    PatientEntity patient;
    QList<MassMediaEntity> mediaList;

    bool operator==(const MassImportTransferPlan&) const = default;
};

struct MassImportErrorEntity {
    QString path;
    QString message;

    bool operator==(const MassImportErrorEntity&) const = default;
};

struct MassMediaTransferProgressEntity {
    int transferredCount = 0;
    int totalCount = 0;
    // The base name of the picture under way.
    std::optional<QString> currentFileName;
    QList<MassImportErrorEntity> errors;
    // The last event of a transfer.
    bool isCompleted = false;

    bool operator==(const MassMediaTransferProgressEntity&) const = default;
};

struct MassImportResultEntity {
    QList<MassImportErrorEntity> errors;
    // The paths sent without failure.
    QStringList transferredPaths;
    // The split pictures that deleting the transferred files deletes too: those of the groups
    // of which nothing but split pictures would be left.
    QStringList splitPicturesDeletedWithTransferred;

    bool operator==(const MassImportResultEntity&) const = default;
};

} // namespace orvanta
