/*
 * Lets the use cases ask for recognised text without knowing which engine reads the pictures. Both
 * requests are coroutines, so callers await the answer.
 */
#pragma once

#include "src/features/image_processing/ocr/domain/entities/ocr_result_entity.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvanta {

// The raw text recognised on pictures.
class IOcrRepository {
public:
    virtual ~IOcrRepository() = default;

    virtual QCoro::Task<std::optional<QString>> getRawOcrText(QString path) = 0;
    virtual QCoro::Task<QList<OcrResultEntity>> getRawOcrTextForImages(QStringList paths) = 0;
};

} // namespace orvanta
