#pragma once

#include "src/features/image_processing/ocr/domain/repositories/i_ocr_repository.h"

#include <memory>

namespace orvanta {

// All the text recognised on one picture, or none; failures reach the caller.
class GetRawOcrTextUseCase {
public:
    explicit GetRawOcrTextUseCase(std::shared_ptr<IOcrRepository> repository);

    QCoro::Task<std::optional<QString>> execute(QString path);

private:
    std::shared_ptr<IOcrRepository> m_repository;
};

} // namespace orvanta
