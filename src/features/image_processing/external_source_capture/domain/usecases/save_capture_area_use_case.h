/*
 * Saves a capture area through the repository. The fractions go on as given: clamping to the range
 * 0 to 1 happens in captureAreaFromDrawnRect, not here.
 */
#pragma once

#include "src/features/image_processing/external_source_capture/domain/repositories/i_external_source_capture_repository.h"

#include <memory>

namespace orvanta {

class SaveCaptureAreaUseCase {
public:
    explicit SaveCaptureAreaUseCase(std::shared_ptr<IExternalSourceCaptureRepository> repository)
        : m_repository(std::move(repository))
    {}

    QCoro::Task<> execute(CaptureAreaEntity area) { co_await m_repository->saveCaptureArea(area); }

private:
    std::shared_ptr<IExternalSourceCaptureRepository> m_repository;
};

} // namespace orvanta
