#pragma once

#include "src/features/image_processing/ocr/data/datasources/i_ocr_remote_data_source.h"

namespace orvanta {

// Text recognition over the channel "orvanta/ocr". An error answer of the plug-in counts as
// no text (or an empty list); the first answer that its engine is unavailable is written to the
// log. A missing plug-in and an answer of the wrong shape fail.
class MacOcrDataSourceImpl : public IOcrRemoteDataSource {
public:
    static constexpr const char* kChannel = "orvanta/ocr";

    QCoro::Task<std::optional<QString>> getRawOcrText(QString path) override;
    QCoro::Task<QList<OcrResultModel>> getRawOcrTextForImages(QStringList paths) override;
};

} // namespace orvanta
