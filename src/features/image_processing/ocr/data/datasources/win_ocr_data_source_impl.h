#pragma once

#include "src/features/image_processing/ocr/data/datasources/i_ocr_remote_data_source.h"

namespace orvanta {

// The Windows back end recognises nothing on this platform: no text, an empty list, no call.
class WinOcrDataSourceImpl : public IOcrRemoteDataSource {
public:
    QCoro::Task<std::optional<QString>> getRawOcrText(QString path) override;
    QCoro::Task<QList<OcrResultModel>> getRawOcrTextForImages(QStringList paths) override;
};

} // namespace orvanta
