#pragma once

#include "src/core/di/service_locator.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <memory>

namespace orvanta {

// A use case built from its own practice server repository and the default logger, as a lazy
// singleton.
template <typename UseCase> void registerServerUseCase()
{
    sl().registerLazySingleton<UseCase>([]() {
        return std::make_shared<UseCase>(sl().get<IApiServerRepository>(),
                                         sl().get<ILogRepository>());
    });
}

} // namespace orvanta
