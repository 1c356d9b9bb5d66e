#pragma once

#include "src/features/image_processing/ocr/domain/repositories/i_ocr_repository.h"

#include <memory>

namespace orvanta {

// Reads pictures and keeps only the recognised lines that look like a person's name.
class CleanOcrTextForPatientNameUseCase {
public:
    explicit CleanOcrTextForPatientNameUseCase(std::shared_ptr<IOcrRepository> repository);

    // The name lines of one picture, or none; a failed recognition gives none.
    QCoro::Task<std::optional<QString>> execute(QString path);
    // One entity per recognition result, in its order, holding the name lines; a failed batch
    // gives an empty list.
    QCoro::Task<QList<OcrResultEntity>> executeBatch(QStringList paths);

    // The lines of `text` that look like a name, tidied and joined by line feeds; none when no
    // line is left. Letter case is kept.
    static std::optional<QString> extractHintFromText(const std::optional<QString>& text);

private:
    std::shared_ptr<IOcrRepository> m_repository;
};

} // namespace orvanta
