/*
 * Stands between the domain's repository interface and a recognition data source, so that callers
 * see entities instead of channel models.
 */
#pragma once

#include "src/features/image_processing/ocr/data/datasources/i_ocr_remote_data_source.h"
#include "src/features/image_processing/ocr/domain/repositories/i_ocr_repository.h"

#include <memory>

namespace orvanta {

class OcrRepositoryImpl : public IOcrRepository {
public:
    explicit OcrRepositoryImpl(std::shared_ptr<IOcrRemoteDataSource> dataSource);

    QCoro::Task<std::optional<QString>> getRawOcrText(QString path) override;
    QCoro::Task<QList<OcrResultEntity>> getRawOcrTextForImages(QStringList paths) override;

private:
    // Both methods use it without a check, so it must not be null.
    std::shared_ptr<IOcrRemoteDataSource> m_dataSource;
};

} // namespace orvanta
