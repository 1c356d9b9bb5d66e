#pragma once

#include "src/features/media/mass_import/domain/repositories/i_mass_import_media_repository.h"

#include <QDateTime>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

// Reads the files' names and times on a thread of its own, never on the caller's; a reading
// started while another is under way stops the older one at its next file.
class MassImportMediaRepositoryImpl : public IMassImportMediaRepository {
public:
    // Called on the reading thread before each file is looked at.
    using FileWatch = std::function<void(const QString& path)>;

    MassImportMediaRepositoryImpl() = default;
    explicit MassImportMediaRepositoryImpl(FileWatch beforeEachFile);

    QCoro::Task<MassImportFileReading> getMediaListFromFiles(QStringList paths) override;
    QCoro::Task<> deleteFile(QString path) override;

    // The entries of a folder that are not folders (links followed), by name, not descending:
    // what the load is given. A pipe or a link that leads nowhere is there too, and so is a
    // name whose bytes do not decode (after the others, as text that cannot open it), so that
    // the load counts each of them among the ignored files instead of leaving it out unseen.
    static QStringList filesOfFolder(const QString& folder);

    // The MIME type of a file name by its extension, or none.
    static std::optional<QString> mimeTypeFromName(const QString& name);

    // A camera or export time stamp in the file name: the first run of exactly 10 digits
    // (seconds since 1970, UTC) or 13 digits (milliseconds), not part of a longer run of
    // digits, that gives a time from 2000-01-01 to one day after `now`. In local time.
    static std::optional<QDateTime> parseDateFromFilename(const QString& path,
                                                          const QDateTime& now);

private:
    FileWatch m_beforeEachFile;
    std::shared_ptr<std::atomic<quint64>> m_latestReading =
        std::make_shared<std::atomic<quint64>>(0);
};

} // namespace orvanta
