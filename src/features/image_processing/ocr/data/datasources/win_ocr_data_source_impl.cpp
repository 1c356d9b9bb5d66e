/*
 * Answers both kinds of request straight away with an empty result, without looking at the paths
 * passed in.
 */
#include "src/features/image_processing/ocr/data/datasources/win_ocr_data_source_impl.h"

namespace orvanta {

QCoro::Task<std::optional<QString>> WinOcrDataSourceImpl::getRawOcrText(QString)
{
    co_return std::nullopt;
}

QCoro::Task<QList<OcrResultModel>> WinOcrDataSourceImpl::getRawOcrTextForImages(QStringList)
{
    co_return QList<OcrResultModel>();
}

} // namespace orvanta
