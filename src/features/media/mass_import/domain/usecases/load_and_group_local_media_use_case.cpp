/*
 * Has the repository read the picked files and passes the usable pictures on to the grouping
 * service; a failure of either reaches the caller.
 */
#include "src/features/media/mass_import/domain/usecases/load_and_group_local_media_use_case.h"

namespace orvanta {

LoadAndGroupLocalMediaUseCase::LoadAndGroupLocalMediaUseCase(
    std::shared_ptr<IMassImportMediaRepository> repository,
    std::shared_ptr<IMediaGroupingService> groupingService)
    : m_repository(std::move(repository))
    , m_groupingService(std::move(groupingService))
{}

QCoro::Task<LoadAndGroupLocalMediaResult>
LoadAndGroupLocalMediaUseCase::executeFromFiles(QStringList paths)
{
    const auto pathCount = static_cast<int>(paths.size());
    MassImportFileReading read = co_await m_repository->getMediaListFromFiles(paths);
    const QList<MassMediaEntity>& media = read.media;
    LoadAndGroupLocalMediaResult result;
    result.stamps = std::move(read.stamps);
    if (!media.isEmpty()) {
        result.groups = co_await m_groupingService->groupMedia(media);
    }
    // Every path that gave no picture counts as ignored: 10 paths and 8 pictures give 2.
    result.ignoredFilesCount = pathCount - static_cast<int>(media.size());
    co_return result;
}

} // namespace orvanta
