#pragma once

#include "platform/storage/regular_file.h"
#include "src/features/legacy_import/data/legacy_database_reader.h"
#include "src/features/legacy_import/data/legacy_picture_folder.h"
#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace orvanta {

// What the legacy import asks of the rest of the application: the signed-in user's id and the
// patient and picture use cases. Taken from the service locator at the moment an operation
// starts.
struct LegacyImportPorts {
    std::function<QString()> currentUserId;
    std::function<QCoro::Task<QList<PatientEntity>>(QString userId)> getPatients;
    std::function<QCoro::Task<QList<MediaEntity>>(QString patientId, QString userId)> getMedias;
    std::function<QCoro::Task<PatientEntity>(QString firstName, QString lastName, QString userId)>
        createPatient;
    std::function<QCoro::Task<MediaEntity>(QByteArray bytes, QString fileName, QString patientId,
                                           QString userId)>
        uploadMedia;
    std::function<QCoro::Task<>(MediaEntity media, QString patientId, QString userId)> deleteMedia;
    // Reads a picture whole just before its upload (readRegularFile).
    std::function<RegularFileRead(const QString& path)> readFile;
    // Read away from the window's thread, so each must be safe to call from any thread:
    // the old database's patients (LegacyDatabaseReader::readPatients) and the listing of one
    // patient's picture folder (LegacyPictureFolder::listFiles).
    std::function<QList<LegacyPatient>(const QString& databasePath,
                                       const LegacyDatabaseReader::RowCallback& onRow)>
        readPatients;
    std::function<LegacyFolderListing(const QString& rootPath, const QString& id)> listFolder;

    // The use cases registered in the service locator.
    static LegacyImportPorts fromServiceLocator();
};

} // namespace orvanta
