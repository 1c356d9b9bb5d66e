/*
 * Passes requests on to the data source and copies its records one for one into domain entities,
 * so order, count and absent texts are kept. Nothing is caught, so a failure of the data source
 * reaches the caller.
 */
#include "src/features/image_processing/ocr/data/repositories/ocr_repository_impl.h"

namespace orvanta {

OcrRepositoryImpl::OcrRepositoryImpl(std::shared_ptr<IOcrRemoteDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{}

QCoro::Task<std::optional<QString>> OcrRepositoryImpl::getRawOcrText(QString path)
{
    co_return co_await m_dataSource->getRawOcrText(path);
}

QCoro::Task<QList<OcrResultEntity>> OcrRepositoryImpl::getRawOcrTextForImages(QStringList paths)
{
    const QList<OcrResultModel> models = co_await m_dataSource->getRawOcrTextForImages(paths);
    QList<OcrResultEntity> entities;
    entities.reserve(models.size());
    for (const OcrResultModel& model : models) {
        entities.append(OcrResultEntity{model.path, model.text});
    }
    co_return entities;
}

} // namespace orvanta
