#pragma once

#include "platform/storage/regular_file.h"
#include "src/features/media/mass_import/domain/entities/mass_media_entity.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace orvanta {

// A reading of the files stopped because a later one started: its answer would be stale.
class MassImportReadingReplacedException : public std::runtime_error {
public:
    MassImportReadingReplacedException()
        : std::runtime_error("Lecture des fichiers remplacée par une plus récente.")
    {}
};

// The usable pictures of one reading of the picked files, and, by path, the size and
// modification time each picture's file had then: a file written under that name later is not
// the one that was read.
struct MassImportFileReading {
    QList<MassMediaEntity> media;
    QHash<QString, RegularFileStamp> stamps;
};

// The picked local picture files.
class IMassImportMediaRepository {
public:
    virtual ~IMassImportMediaRepository() = default;

    // One picture per usable file (existing, JPEG by its name, readable), in the paths' order.
    // Fails with MassImportReadingReplacedException when a later reading started before this
    // one had ended.
    virtual QCoro::Task<MassImportFileReading> getMediaListFromFiles(QStringList paths) = 0;
    // Completes once the file is deleted or found missing; fails when the deletion fails.
    virtual QCoro::Task<> deleteFile(QString path) = 0;
};

} // namespace orvanta
