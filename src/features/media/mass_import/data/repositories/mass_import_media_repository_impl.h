#pragma once

#include "src/features/media/mass_import/domain/repositories/i_mass_import_media_repository.h"

#include <QDateTime>

#include <optional>

namespace orvanta {

class MassImportMediaRepositoryImpl : public IMassImportMediaRepository {
public:
    QCoro::Task<QList<MassMediaEntity>> getMediaListFromFiles(QStringList paths) override;
    QCoro::Task<> deleteFile(QString path) override;

    // The MIME type of a file name by its extension, or none.
    static std::optional<QString> mimeTypeFromName(const QString& name);

    // A camera or export time stamp in the file name: the first run of exactly 10 digits
    // (seconds since 1970, UTC) or 13 digits (milliseconds), not part of a longer run of
    // digits, that gives a time from 2000-01-01 to one day after `now`. In local time.
    static std::optional<QDateTime> parseDateFromFilename(const QString& path,
                                                          const QDateTime& now);
};

} // namespace orvanta
