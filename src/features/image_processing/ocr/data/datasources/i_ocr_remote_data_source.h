#pragma once

#include "src/features/image_processing/ocr/data/models/ocr_result_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvanta {

// A text recognition back end.
class IOcrRemoteDataSource {
public:
    virtual ~IOcrRemoteDataSource() = default;

    // All the text of one picture, lines separated by line feeds, or none.
    virtual QCoro::Task<std::optional<QString>> getRawOcrText(QString path) = 0;
    // One record per recognised picture; order and number are the back end's.
    virtual QCoro::Task<QList<OcrResultModel>> getRawOcrTextForImages(QStringList paths) = 0;
};

} // namespace orvanta
