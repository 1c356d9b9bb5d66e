#pragma once

#include "src/core/di/service_locator.h"
#include "src/features/media/mass_import/data/repositories/mass_import_media_repository_impl.h"
#include "src/features/media/mass_import/domain/services/media_grouping_service_impl.h"
#include "src/features/media/mass_import/domain/usecases/load_and_group_local_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/regroup_analyzed_media_use_case.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace orvanta::testing {

// Groups as the real service does, with the split flags and name hints taken from a table
// instead of an analysis; a call may be held back for a while, and the groups may be given
// outright.
class ScriptedGroupingService : public IMediaGroupingService {
public:
    QCoro::Task<QList<MassMediaGroupEntity>> groupMedia(QList<MassMediaEntity> media) override
    {
        const int delayMs = delaysMs.isEmpty() ? 0 : delaysMs.takeFirst();
        if (delayMs > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(delayMs);
            co_await timer;
        }
        if (!givenGroups.isEmpty()) {
            co_return givenGroups;
        }
        for (MassMediaEntity& picture : media) {
            picture.isSplitTrigger = splits.contains(picture.name);
            if (hints.contains(picture.name)) {
                picture.ocrPatientNameHint = hints.value(picture.name);
            }
        }
        co_return group(media);
    }
    QCoro::Task<QList<MassMediaGroupEntity>>
    regroupAnalyzedMedia(std::chrono::milliseconds, QList<MassMediaEntity> media) override
    {
        ++regroupCalls;
        co_return group(media);
    }

    static QList<MassMediaGroupEntity> group(QList<MassMediaEntity> media)
    {
        return MediaGroupingServiceImpl::groupProcessedMediaList(
            MediaGroupingServiceImpl::sortedByTime(media), kMaxGroupGap);
    }

    QSet<QString> splits;
    QHash<QString, QString> hints;
    QList<int> delaysMs;
    QList<MassMediaGroupEntity> givenGroups;
    int regroupCalls = 0;
};

// The real file repository, except that deleting one of `undeletable` fails; `beforeEachFile`,
// when set, is called on the reading thread before each file is looked at.
class PartlyFailingFileRepository : public IMassImportMediaRepository {
public:
    PartlyFailingFileRepository()
        : m_files([watch = beforeEachFile](const QString& path) {
            if (*watch) {
                (*watch)(path);
            }
        })
    {}

    QCoro::Task<MassImportFileReading> getMediaListFromFiles(QStringList paths) override
    {
        co_return co_await m_files.getMediaListFromFiles(std::move(paths));
    }
    QCoro::Task<> deleteFile(QString path) override
    {
        if (undeletable.contains(path)) {
            throw std::runtime_error("Permission denied");
        }
        co_await m_files.deleteFile(std::move(path));
    }
    QSet<QString> undeletable;
    const std::shared_ptr<MassImportMediaRepositoryImpl::FileWatch> beforeEachFile =
        std::make_shared<MassImportMediaRepositoryImpl::FileWatch>();

private:
    MassImportMediaRepositoryImpl m_files;
};

// Makes the mass import read real files and group them by time, its split flags and name hints
// taken from the answered table instead of an analysis.
inline std::shared_ptr<ScriptedGroupingService> registerScriptedMassImport()
{
    auto grouping = std::make_shared<ScriptedGroupingService>();
    sl().registerSingleton<LoadAndGroupLocalMediaUseCase>(
        std::make_shared<LoadAndGroupLocalMediaUseCase>(
            std::make_shared<MassImportMediaRepositoryImpl>(), grouping));
    sl().registerSingleton<RegroupAnalyzedMediaUseCase>(
        std::make_shared<RegroupAnalyzedMediaUseCase>(grouping));
    return grouping;
}

// A small camera JPEG named by its time: "IMG_<ms>.jpg".
inline QString writeCameraPicture(const QDir& folder, const QDateTime& at)
{
    const QString path = folder.filePath(QStringLiteral("IMG_%1.jpg").arg(at.toMSecsSinceEpoch()));
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(static_cast<int>(at.toSecsSinceEpoch() % 360), 120, 200));
    if (!image.save(path, "JPEG")) {
        throw std::runtime_error("could not write a picture");
    }
    return path;
}

} // namespace orvanta::testing
