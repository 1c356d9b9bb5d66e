/*
 * Saves the target application through the repository. Neither text is checked here, so an empty
 * id is passed on like a filled one.
 */
#pragma once

#include "src/features/image_processing/external_source_capture/domain/repositories/i_external_source_capture_repository.h"

#include <memory>

namespace orvanta {

class SaveTargetAppUseCase {
public:
    explicit SaveTargetAppUseCase(std::shared_ptr<IExternalSourceCaptureRepository> repository)
        : m_repository(std::move(repository))
    {}

    QCoro::Task<> execute(TargetAppEntity target) { co_await m_repository->saveTargetApp(target); }

private:
    std::shared_ptr<IExternalSourceCaptureRepository> m_repository;
};

} // namespace orvanta
