#pragma once

#include "src/features/media/mass_import/domain/repositories/i_mass_import_media_repository.h"
#include "src/features/media/mass_import/domain/services/i_media_grouping_service.h"

#include <memory>

namespace orvanta {

struct LoadAndGroupLocalMediaResult {
    // In time order.
    QList<MassMediaGroupEntity> groups;
    // Paths that did not become a picture: missing, not JPEG by name, or unreadable.
    int ignoredFilesCount = 0;
    // By path, the size and modification time of each picture's file when it was read.
    QHash<QString, RegularFileStamp> stamps;

    bool operator==(const LoadAndGroupLocalMediaResult&) const = default;
};

// Reads the picked files, analyses and groups them.
class LoadAndGroupLocalMediaUseCase {
public:
    LoadAndGroupLocalMediaUseCase(std::shared_ptr<IMassImportMediaRepository> repository,
                                  std::shared_ptr<IMediaGroupingService> groupingService);

    QCoro::Task<LoadAndGroupLocalMediaResult> executeFromFiles(QStringList paths);

private:
    std::shared_ptr<IMassImportMediaRepository> m_repository;
    std::shared_ptr<IMediaGroupingService> m_groupingService;
};

} // namespace orvanta
