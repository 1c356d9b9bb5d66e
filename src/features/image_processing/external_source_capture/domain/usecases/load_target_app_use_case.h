/*
 * Loads the stored target application, or an empty optional, as the repository reports it. Whether
 * that application is running is checked later, in CaptureAndCropUseCase.
 */
#pragma once

#include "src/features/image_processing/external_source_capture/domain/repositories/i_external_source_capture_repository.h"

#include <memory>

namespace orvanta {

class LoadTargetAppUseCase {
public:
    explicit LoadTargetAppUseCase(std::shared_ptr<IExternalSourceCaptureRepository> repository)
        : m_repository(std::move(repository))
    {}

    QCoro::Task<std::optional<TargetAppEntity>> execute()
    {
        co_return co_await m_repository->loadTargetApp();
    }

private:
    std::shared_ptr<IExternalSourceCaptureRepository> m_repository;
};

} // namespace orvanta
