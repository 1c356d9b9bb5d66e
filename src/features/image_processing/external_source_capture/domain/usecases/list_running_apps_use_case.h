/*
 * Offers the running applications as a use case of its own. The repository's list is returned
 * unfiltered and in its given order, and a failure there reaches whoever awaits the task.
 */
#pragma once

#include "src/features/image_processing/external_source_capture/domain/repositories/i_external_source_capture_repository.h"

#include <memory>

namespace orvanta {

class ListRunningAppsUseCase {
public:
    explicit ListRunningAppsUseCase(std::shared_ptr<IExternalSourceCaptureRepository> repository)
        : m_repository(std::move(repository))
    {}

    QCoro::Task<QList<RunningAppEntity>> execute()
    {
        co_return co_await m_repository->listRunningApps();
    }

private:
    std::shared_ptr<IExternalSourceCaptureRepository> m_repository;
};

} // namespace orvanta
