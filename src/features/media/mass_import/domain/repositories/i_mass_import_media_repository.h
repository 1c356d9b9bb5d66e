#pragma once

#include "src/features/media/mass_import/domain/entities/mass_media_entity.h"

#include <QCoroTask>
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

// The picked local picture files.
class IMassImportMediaRepository {
public:
    virtual ~IMassImportMediaRepository() = default;

    // One picture per usable file (existing, JPEG by its name, readable), in the paths' order.
    // Fails with MassImportReadingReplacedException when a later reading started before this
    // one had ended.
    virtual QCoro::Task<QList<MassMediaEntity>> getMediaListFromFiles(QStringList paths) = 0;
    // Completes once the file is deleted or found missing; fails when the deletion fails.
    virtual QCoro::Task<> deleteFile(QString path) = 0;
};

} // namespace orvanta
