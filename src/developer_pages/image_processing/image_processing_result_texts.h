#pragma once

#include "src/features/image_processing/analysis/domain/entities/image_split_analysis_result.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace orvanta {

// The texts of the image-processing test page's result dialogs.
class ImageProcessingResultTexts {
public:
    static inline const QString kNoText = QStringLiteral("Aucun texte détecté");
    static inline const QString kNoPatient = QStringLiteral("Aucun patient trouvé");
    static inline const QString kNoDetails = QStringLiteral("Détails non disponibles");
    static inline const QString kThresholdsNote =
        QStringLiteral("Seuils de classification: pixel sombre < 30, pixel brillant > 140");

    // A double with the fewest digits that read back as the same number and at least one
    // decimal digit: 250.0, 83.33333333333333.
    static QString shortestDecimal(double value);

    // "Durée totale: 412ms"
    static QString totalDuration(qint64 elapsedMs);
    // "Durée moyenne par image: 412.0ms": the elapsed time divided by the number of pictures.
    static QString averageDuration(qint64 elapsedMs, int pictureCount);
    // "Nombre d'images: 4"
    static QString pictureCount(int pictureCount);

    // "Split: true" or "Split: false".
    static QString splitLine(const ImageSplitAnalysisResult& result);
    // "Luminance moyenne: 12.3 (info générale)"
    static QString meanLine(double meanLuminance);
    // "Écart-type 18.0 < 22.0 (seuil: 22.0)" (after "UNIFORM:")
    static QString uniformityLine(const ImageSplitAnalysisResult& result);
    // "Pixels sombres 90.0% > 85% (86/100)" (after "DARK:")
    static QString darkLine(const ImageSplitAnalysisResult& result);
    // "Pixels brillants 10.0% ≤ 65% (10/100)" (after "BRIGHT:")
    static QString brightLine(const ImageSplitAnalysisResult& result);

    // The recognised or cleaned text, or "Aucun texte détecté" when there is none.
    static QString textOrNone(const std::optional<QString>& text);
};

} // namespace orvanta
