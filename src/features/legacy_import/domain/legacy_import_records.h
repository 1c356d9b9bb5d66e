#pragma once

#include "src/features/legacy_import/domain/legacy_patient.h"
#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvanta {

// One local picture of a patient, in the period.
struct FileImportInfo {
    // The file name with its extension.
    QString name;
    QString path;
    // The file has a counterpart among the patient's server pictures.
    bool existsRemotely = false;

    bool operator==(const FileImportInfo&) const = default;
};

// One server picture, dated inside the period, whose name matches no local file of any old
// patient matched to its server patient.
struct RemoteFileInfo {
    // The last path segment of the picture's id.
    QString name;
    MediaEntity media;
};

// An old patient that the analysis leaves out (an id that names no folder, a name too long to
// send), with the reason shown to the user.
struct IgnoredPatientInfo {
    LegacyPatient legacyPatient;
    QString reason;
};

// An entry of an old patient's picture folder that is not read, with the reason shown to the
// user.
struct IgnoredFileInfo {
    LegacyPatient legacyPatient;
    QString name;
    QString path;
    QString reason;
};

// The analysis of one old patient.
struct PatientImportInfo {
    LegacyPatient legacyPatient;
    bool existsOnServer = false;
    int newFileCount = 0;
    int existingFileCount = 0;
    int remoteOnlyCount = 0;
    // Every local picture of the period, in the order of the folder listing.
    QList<FileImportInfo> files;
    // In the order of the server listing.
    QList<RemoteFileInfo> remoteOnlyFiles;
    // The padded id, as in the folder name.
    QString localId;
    std::optional<QString> remoteId;
};

// The outcome of one analysis.
struct ImportSummary {
    // One entry per old patient with at least one local picture in the period, in row order.
    QList<PatientImportInfo> patients;
    // The signed-in user's patients as the analysis loaded them; an import run appends the
    // patients it creates.
    QList<PatientEntity> serverPatients;
    int patientsToCreate = 0;
    int existingPatients = 0;
    int filesToImport = 0;
    int existingFiles = 0;
    int remoteOnlyFileCount = 0;
    // In row order; never created, uploaded or compared.
    QList<IgnoredPatientInfo> ignoredPatients;
    // In row order, then in the order of each folder's listing.
    QList<IgnoredFileInfo> ignoredFiles;
};

// The outcome of one import run.
struct ImportResult {
    int createdPatients = 0;
    // Found on the server, plus those whose creation failed.
    int existingPatients = 0;
    int importedFiles = 0;
    // Already on the server, plus those whose reading or upload failed.
    int existingFiles = 0;
    // One line per failure, in order.
    QStringList errors;

    bool operator==(const ImportResult&) const = default;
};

} // namespace orvanta
