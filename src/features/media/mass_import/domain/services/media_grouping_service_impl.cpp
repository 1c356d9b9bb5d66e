/*
 * Sorts pictures by time, has them analysed by a bounded number of concurrent coroutines, and cuts
 * the sorted list into groups. groupMedia puts the pictures and one result slot for each into a
 * shared run; the turns fill the slots and start a name reading where the analysis calls for one,
 * and the cutting begins once all turns and readings have ended. A counter shared by the runs
 * tells an older call that a newer one has started. regroupAnalyzedMedia skips the analysis and
 * goes straight to sorting and cutting.
 */
#include "src/features/media/mass_import/domain/services/media_grouping_service_impl.h"

#include "platform/async/fire_and_forget.h"

#include <QDebug>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <vector>

#include <exception>

namespace orvanta {

namespace {

// The list must hold at least one picture, as first and last need one, and must be in time order
// for them to give the earliest and latest times. groupProcessedMediaList checks for an empty list
// before each call.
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

// One call of groupMedia: the pictures in time order and what has been learnt of each, by
// position. Every coroutine of the run holds it, so it outlives the service if need be.
struct MediaGroupingServiceImpl::GroupingRun {
    QList<MassMediaEntity> sorted;
    QList<ImageSplitAnalysisResult> analyses;
    QList<std::optional<QString>> hints;
    std::shared_ptr<AnalyzeImageForSplitUseCase> analyzeImage;
    std::shared_ptr<CleanOcrTextForPatientNameUseCase> cleanOcrText;
    std::shared_ptr<quint64> latestRun;
    quint64 number = 0;
    qsizetype next = 0;
    // The name readings under way, each started as soon as its picture's analysis asked for it.
    std::vector<QCoro::Task<>> readings;

    bool replaced() const { return *latestRun != number; }
};

namespace {

using GroupingRun = MediaGroupingServiceImpl::GroupingRun;

// A failed reading is logged and leaves the picture without a hint, so it does not stop the
// grouping.
QCoro::Task<> readName(std::shared_ptr<GroupingRun> run, qsizetype index)
{
    const QString path = run->sorted.at(index).path;
    QList<OcrResultEntity> results;
    try {
        auto cleanOcrText = run->cleanOcrText;
        QCoro::Task<QList<OcrResultEntity>> reading = cleanOcrText->executeBatch({path});
        results = co_await std::move(reading);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Failed OCR batch processing: ") +
                                  describeException(std::current_exception());
    }
    // The answer is matched by path, not by position; if it has no entry for the picture, the hint
    // stays absent.
    for (const OcrResultEntity& result : results) {
        if (result.path == path) {
            run->hints[index] = result.text;
            break;
        }
    }
}

// Takes the next picture not yet analysed until none is left or a newer run took over.
QCoro::Task<> analyseInTurn(std::shared_ptr<GroupingRun> run)
{
    while (run->next < run->sorted.size() && !run->replaced()) {
        // The index is taken and next moved on before the coroutine can suspend, so no two turns
        // get the same picture.
        const qsizetype index = run->next++;
        // This value stays if the analysis throws, so one failed picture does not end the turn.
        ImageSplitAnalysisResult analysis = ImageSplitAnalysisResult::neutral();
        try {
            auto analyzeImage = run->analyzeImage;
            QCoro::Task<ImageSplitAnalysisResult> analysing =
                analyzeImage->execute(run->sorted.at(index).path);
            analysis = co_await std::move(analysing);
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Image analysis failed: ") +
                                      describeException(std::current_exception());
        }
        run->analyses[index] = analysis;
        // Names are read only on bright or uniform split pictures.
        if ((analysis.mostlyBright || analysis.veryUniform) && !run->replaced()) {
            // Started here but awaited only in groupMedia, so this turn goes on to its next
            // picture meanwhile.
            run->readings.push_back(readName(run, index));
        }
    }
}

} // namespace

int MediaGroupingServiceImpl::defaultConcurrentAnalyses()
{
    // With 8 threads this gives 16; the lower bound of 1 keeps the result at 2 or more.
    return 2 * std::max(1, QThread::idealThreadCount());
}

// A count below 1 is raised to 1: with none, no turn would start and every picture would keep its
// neutral analysis.
MediaGroupingServiceImpl::MediaGroupingServiceImpl(
    std::shared_ptr<AnalyzeImageForSplitUseCase> analyzeImage,
    std::shared_ptr<CleanOcrTextForPatientNameUseCase> cleanOcrText, int concurrentAnalyses)
    : m_analyzeImage(std::move(analyzeImage))
    , m_cleanOcrText(std::move(cleanOcrText))
    , m_concurrentAnalyses(std::max(1, concurrentAnalyses))
{}

QCoro::Task<QList<MassMediaGroupEntity>>
MediaGroupingServiceImpl::groupMedia(QList<MassMediaEntity> media)
{
    if (media.isEmpty()) {
        co_return QList<MassMediaGroupEntity>();
    }
    auto run = std::make_shared<GroupingRun>();
    run->sorted = sortedByTime(media);
    run->analyses =
        QList<ImageSplitAnalysisResult>(run->sorted.size(), ImageSplitAnalysisResult::neutral());
    run->hints = QList<std::optional<QString>>(run->sorted.size());
    run->analyzeImage = m_analyzeImage;
    run->cleanOcrText = m_cleanOcrText;
    run->latestRun = m_latestRun;
    run->number = ++*m_latestRun;

    std::vector<QCoro::Task<>> turns;
    const qsizetype turnCount = std::min<qsizetype>(m_concurrentAnalyses, run->sorted.size());
    for (qsizetype turn = 0; turn < turnCount; ++turn) {
        turns.push_back(analyseInTurn(run));
    }
    // The turns are already running and are only waited for here. They must all end before the
    // readings are walked, since a running turn could still add to that vector and invalidate the
    // loop over it.
    for (QCoro::Task<>& turn : turns) {
        co_await std::move(turn);
    }
    // Every reading has been started by now; they finish in any order.
    for (QCoro::Task<>& reading : run->readings) {
        co_await std::move(reading);
    }
    if (run->replaced()) {
        co_return QList<MassMediaGroupEntity>();
    }

    QList<MassMediaEntity> analysed;
    analysed.reserve(run->sorted.size());
    for (qsizetype index = 0; index < run->sorted.size(); ++index) {
        analysed.append(run->sorted.at(index)
                            .withSplitTrigger(run->analyses.at(index).isSplitPicture())
                            .withOcrPatientNameHint(run->hints.at(index)));
    }
    co_return groupProcessedMediaList(analysed, kMaxGroupGap);
}

// Leaves the run counter alone, so a groupMedia still in progress is not replaced by this call.
QCoro::Task<QList<MassMediaGroupEntity>>
MediaGroupingServiceImpl::regroupAnalyzedMedia(std::chrono::milliseconds maxGap,
                                               QList<MassMediaEntity> media)
{
    if (media.isEmpty()) {
        co_return QList<MassMediaGroupEntity>();
    }
    co_return groupProcessedMediaList(sortedByTime(media), maxGap);
}

// Each time is turned into milliseconds once: a local time's conversion is dear, and a sort would
// repeat it for every comparison.
QList<MassMediaEntity> MediaGroupingServiceImpl::sortedByTime(const QList<MassMediaEntity>& media)
{
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(static_cast<size_t>(media.size()));
    for (qsizetype index = 0; index < media.size(); ++index) {
        order.emplace_back(media.at(index).lastModifiedDate.toMSecsSinceEpoch(), index);
    }
    // Only the milliseconds are compared: times 300, 100, 100 at positions 0, 1, 2 come out as
    // positions 1, 2, 0.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<MassMediaEntity> sorted;
    sorted.reserve(media.size());
    for (const auto& [ms, index] : order) {
        sorted.append(media.at(index));
    }
    return sorted;
}

QList<MassMediaGroupEntity>
MediaGroupingServiceImpl::groupProcessedMediaList(const QList<MassMediaEntity>& media,
                                                  std::chrono::milliseconds maxGap)
{
    QList<MassMediaGroupEntity> groups;
    QList<MassMediaEntity> current;
    for (qsizetype index = 0; index < media.size(); ++index) {
        const MassMediaEntity& item = media.at(index);
        // The gap is measured from the picture just before, not from the start of the group, so a
        // group can last longer than maxGap.
        const qint64 gapMs =
            index == 0 ? 0 : media.at(index - 1).lastModifiedDate.msecsTo(item.lastModifiedDate);
        // With a one-hour limit, pictures at 10:00, 10:50, 11:50 and 12:51 have gaps of 50, 60 and
        // 61 minutes, so only the last begins a new group. The check on current keeps a split flag
        // on the very first picture from closing an empty group.
        if ((item.isSplitTrigger || gapMs > maxGap.count()) && !current.isEmpty()) {
            groups.append(closeGroup(current));
            current.clear();
        }
        current.append(item);
    }
    // The loop closes a group only when the next one begins, so the last one is closed here.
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
    // The keys are walked in the order they first came, which the hash does not keep, and only a
    // higher count replaces the leader. Hints "ab ", "cd" and "AB" give "ab" with 2; without a
    // usable hint the result stays empty.
    for (const QString& key : keys) {
        if (counts.value(key) > highest) {
            highest = counts.value(key);
            dominant = key;
        }
    }
    return dominant;
}

} // namespace orvanta
