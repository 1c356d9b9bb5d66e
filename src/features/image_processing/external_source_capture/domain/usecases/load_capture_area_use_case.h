/*
 * Loads the stored capture area through the repository and returns the optional unchanged, so an
 * absent area stays distinct from one whose four fractions are zero.
 */
#pragma once

#include "src/features/image_processing/external_source_capture/domain/repositories/i_external_source_capture_repository.h"

#include <memory>

namespace orvanta {

class LoadCaptureAreaUseCase {
public:
    explicit LoadCaptureAreaUseCase(std::shared_ptr<IExternalSourceCaptureRepository> repository)
        : m_repository(std::move(repository))
    {}

    QCoro::Task<std::optional<CaptureAreaEntity>> execute()
    {
        co_return co_await m_repository->loadCaptureArea();
    }

private:
    std::shared_ptr<IExternalSourceCaptureRepository> m_repository;
};

} // namespace orvanta
