#pragma once

#include "src/features/image_processing/analysis/domain/usecases/analyze_image_for_split_use_case.h"
#include "src/features/image_processing/ocr/domain/usecases/clean_ocr_text_for_patient_name_use_case.h"
#include "src/features/media/mass_import/domain/services/i_media_grouping_service.h"

#include <memory>

namespace orvanta {

class MediaGroupingServiceImpl : public IMediaGroupingService {
public:
    // Twice as many analyses asked for at once as the machine has cores. The analysis runs one
    // picture per core; the others wait ready beside it, so that a core that finishes starts its
    // next picture at once instead of waiting for this thread to hand out one.
    static int defaultConcurrentAnalyses();

    // Up to `concurrentAnalyses` analyses are asked for at once; each result is kept with its
    // picture, so the groups are those of analysing one picture after another.
    MediaGroupingServiceImpl(std::shared_ptr<AnalyzeImageForSplitUseCase> analyzeImage,
                             std::shared_ptr<CleanOcrTextForPatientNameUseCase> cleanOcrText,
                             int concurrentAnalyses = defaultConcurrentAnalyses());

    // A newer call stops the analyses an older one has not started yet; the older call then
    // answers no group.
    QCoro::Task<QList<MassMediaGroupEntity>> groupMedia(QList<MassMediaEntity> media) override;
    QCoro::Task<QList<MassMediaGroupEntity>>
    regroupAnalyzedMedia(std::chrono::milliseconds maxGap, QList<MassMediaEntity> media) override;

    // Oldest first; pictures of the same time keep their given order.
    static QList<MassMediaEntity> sortedByTime(const QList<MassMediaEntity>& media);
    // Groups pictures already in time order: a split picture, or a gap longer than `maxGap`
    // after the picture before, begins a new group.
    static QList<MassMediaGroupEntity> groupProcessedMediaList(const QList<MassMediaEntity>& media,
                                                               std::chrono::milliseconds maxGap);
    // The most frequent non-empty hint, lower-cased and trimmed; the earliest wins a tie.
    static std::optional<QString> dominantOcrHint(const QList<MassMediaEntity>& media);

    struct GroupingRun;

private:
    std::shared_ptr<AnalyzeImageForSplitUseCase> m_analyzeImage;
    std::shared_ptr<CleanOcrTextForPatientNameUseCase> m_cleanOcrText;
    int m_concurrentAnalyses = 1;
    // The number of the latest call of groupMedia; shared with the runs so that an older run
    // sees it has been replaced.
    std::shared_ptr<quint64> m_latestRun = std::make_shared<quint64>(0);
};

} // namespace orvanta
