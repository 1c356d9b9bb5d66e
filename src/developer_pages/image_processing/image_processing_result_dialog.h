#pragma once

#include "platform/widgets/card_dialog.h"
#include "src/features/image_processing/analysis/domain/entities/image_split_analysis_result.h"
#include "src/features/image_processing/ocr/data/models/ocr_result_model.h"
#include "src/features/image_processing/ocr/domain/entities/ocr_result_entity.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QVBoxLayout;

namespace orvanta {

// What one run of the image-processing test page hands to its result dialog: one display name
// and the bytes of one picture per picture, and the elapsed whole milliseconds.
struct ImageProcessingRun {
    QStringList displayNames;
    QList<QByteArray> pictures;
    qint64 elapsedMs = 0;
};

// The cleaned text of one picture and the patient it names, if any.
struct PatientMatchingRow {
    std::optional<QString> cleanedText;
    std::optional<PatientEntity> patient;

    bool operator==(const PatientMatchingRow&) const = default;
};

// The result dialogs of the image-processing test page: a "Performance" box (total, average
// and number of pictures), then one card per result, the picture on the left third and the
// result on the right, and "Fermer". Results pair with the pictures by position; there are
// never more cards than pictures.
class ImageProcessingResultDialog : public CardDialog {
    Q_OBJECT
public:
    static constexpr int kBatchWidthPx = 800;
    static constexpr int kBatchHeightPx = 600;
    static constexpr int kSingleWidthPx = 600;
    static constexpr int kSingleHeightPx = 400;

    static inline const QString kOcrBatchTitle = QStringLiteral("OCR - Résultats en lot");
    static inline const QString kCleanBatchTitle =
        QStringLiteral("Nettoyage OCR - Résultats en lot");
    static inline const QString kMatchingBatchTitle =
        QStringLiteral("Matching Patient - Résultats en lot");
    static inline const QString kAnalysisBatchTitle =
        QStringLiteral("Analyse d'image - Résultats en lot");
    static inline const QString kMatchingSingleTitle =
        QStringLiteral("Matching Patient - Résultat");

    static ImageProcessingResultDialog* ocrBatch(QWidget* context, const ImageProcessingRun& run,
                                                 const QList<OcrResultModel>& results);
    static ImageProcessingResultDialog* cleanBatch(QWidget* context, const ImageProcessingRun& run,
                                                   const QList<OcrResultEntity>& results);
    static ImageProcessingResultDialog* matchingBatch(QWidget* context,
                                                      const ImageProcessingRun& run,
                                                      const QList<PatientMatchingRow>& results);
    static ImageProcessingResultDialog*
    analysisBatch(QWidget* context, const ImageProcessingRun& run,
                  const QList<ImageSplitAnalysisResult>& results);
    // One sample: its file name and the label of the button that ran it.
    static ImageProcessingResultDialog* matchingSingle(QWidget* context,
                                                       const ImageProcessingRun& run,
                                                       const QString& qualityLabel,
                                                       const PatientMatchingRow& result);

    // The number of result cards.
    int cardCount() const { return m_cardCount; }
    // Every text the dialog shows, in order (for checks and logs).
    QStringList shownTexts() const;

    // The analysis card of one result (the right column of an analysis row).
    static QWidget* analysisCard(const ImageSplitAnalysisResult& result, QWidget* parent);

private:
    ImageProcessingResultDialog(QWidget* context, const QString& title, int widthPx, int heightPx);
    // A batch dialog with one card per result (at most one per picture), each made by
    // makeCard(result, parent).
    template <typename Result, typename MakeCard>
    static ImageProcessingResultDialog*
    batch(QWidget* context, const QString& title, const ImageProcessingRun& run,
          const QList<Result>& results, bool coverFrame, MakeCard makeCard);
    // The performance box and the scrolling list; answers the list's layout.
    QVBoxLayout* addBatchFrame(const ImageProcessingRun& run);
    void addRow(QVBoxLayout* list, int index, const ImageProcessingRun& run, bool coverFrame,
                QWidget* result);

    int m_cardCount = 0;
};

} // namespace orvanta
