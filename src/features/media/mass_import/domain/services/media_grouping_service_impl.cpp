#include "src/features/media/mass_import/domain/services/media_grouping_service_impl.h"

#include "platform/async/fire_and_forget.h"
#include "src/features/media/domain/utils/media_utils.h"

#include <QDebug>
#include <QHash>

#include <exception>

namespace orvanta {

namespace {

struct PreprocessedMedia {
    MassMediaEntity media;
    ImageSplitAnalysisResult analysis;
};

QList<MassMediaEntity> sortedByDate(QList<MassMediaEntity> media)
{
    MediaUtils::sortByDateDescMassMedia(media);
    return media;
}

MassMediaGroupEntity closeGroup(const QList<MassMediaEntity>& media)
{
    MassMediaGroupEntity group;
    group.startDate = media.first().lastModifiedDate;
    group.endDate = media.last().lastModifiedDate;
    group.mediaList = media;
    group.dominantOcrPatientNameHint = MediaGroupingServiceImpl::dominantOcrHint(media);
    return group;
}

} // namespace

MediaGroupingServiceImpl::MediaGroupingServiceImpl(
    std::shared_ptr<AnalyzeImageForSplitUseCase> analyzeImage,
    std::shared_ptr<CleanOcrTextForPatientNameUseCase> cleanOcrText)
    : m_analyzeImage(std::move(analyzeImage))
    , m_cleanOcrText(std::move(cleanOcrText))
{}

QCoro::Task<QList<MassMediaGroupEntity>>
MediaGroupingServiceImpl::groupMedia(QList<MassMediaEntity> media)
{
    if (media.isEmpty()) {
        co_return QList<MassMediaGroupEntity>();
    }
    const QList<MassMediaEntity> sorted = sortedByDate(media);

    // One picture after the other: each analysis is awaited before the next starts.
    QList<PreprocessedMedia> processed;
    processed.reserve(sorted.size());
    for (const MassMediaEntity& item : sorted) {
        ImageSplitAnalysisResult analysis = ImageSplitAnalysisResult::neutral();
        try {
            analysis = co_await m_analyzeImage->execute(item.path);
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Image analysis failed: ") +
                                      describeException(std::current_exception());
        }
        processed.append(PreprocessedMedia{item, analysis});
    }

    // Names are read only on bright or uniform split pictures, all in one call.
    QStringList ocrPaths;
    for (const PreprocessedMedia& item : processed) {
        if (item.analysis.mostlyBright || item.analysis.veryUniform) {
            ocrPaths.append(item.media.path);
        }
    }
    QList<OcrResultEntity> ocrResults;
    if (!ocrPaths.isEmpty()) {
        try {
            ocrResults = co_await m_cleanOcrText->executeBatch(ocrPaths);
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Failed OCR batch processing: ") +
                                      describeException(std::current_exception());
        }
    }
    QHash<QString, std::optional<QString>> hintByPath;
    for (const OcrResultEntity& result : ocrResults) {
        if (!hintByPath.contains(result.path)) {
            hintByPath.insert(result.path, result.text);
        }
    }

    QList<MassMediaEntity> analysed;
    analysed.reserve(processed.size());
    for (const PreprocessedMedia& item : processed) {
        analysed.append(item.media.withSplitTrigger(item.analysis.isSplitPicture())
                            .withOcrPatientNameHint(hintByPath.value(item.media.path)));
    }
    co_return groupProcessedMediaList(analysed, kMaxGroupGap);
}

QCoro::Task<QList<MassMediaGroupEntity>>
MediaGroupingServiceImpl::regroupAnalyzedMedia(std::chrono::milliseconds maxGap,
                                               QList<MassMediaEntity> media)
{
    if (media.isEmpty()) {
        co_return QList<MassMediaGroupEntity>();
    }
    co_return groupProcessedMediaList(sortedByDate(media), maxGap);
}

QList<MassMediaGroupEntity>
MediaGroupingServiceImpl::groupProcessedMediaList(const QList<MassMediaEntity>& media,
                                                  std::chrono::milliseconds maxGap)
{
    QList<MassMediaGroupEntity> groups;
    QList<MassMediaEntity> current;
    for (qsizetype index = 0; index < media.size(); ++index) {
        const MassMediaEntity& item = media.at(index);
        const qint64 gapMs =
            index == 0 ? 0 : media.at(index - 1).lastModifiedDate.msecsTo(item.lastModifiedDate);
        if ((item.isSplitTrigger || gapMs > maxGap.count()) && !current.isEmpty()) {
            groups.append(closeGroup(current));
            current.clear();
        }
        current.append(item);
    }
    if (!current.isEmpty()) {
        groups.append(closeGroup(current));
    }
    return groups;
}

std::optional<QString>
MediaGroupingServiceImpl::dominantOcrHint(const QList<MassMediaEntity>& media)
{
    QStringList keys;
    QHash<QString, int> counts;
    for (const MassMediaEntity& item : media) {
        if (!item.ocrPatientNameHint) {
            continue;
        }
        const QString key = item.ocrPatientNameHint->toLower().trimmed();
        if (key.isEmpty()) {
            continue;
        }
        if (!counts.contains(key)) {
            keys.append(key);
        }
        ++counts[key];
    }
    std::optional<QString> dominant;
    int highest = 0;
    for (const QString& key : keys) {
        if (counts.value(key) > highest) {
            highest = counts.value(key);
            dominant = key;
        }
    }
    return dominant;
}

} // namespace orvanta
