/*
 * Gives callers one operation for loading the settings, independent of the storage behind the
 * interface.
 */
#pragma once

#include "src/features/user_settings/domain/repositories/i_user_settings_repository.h"

#include <memory>

namespace orvanta {

// Reads the stored administration switches.
class LoadUserSettingsUseCase {
public:
    explicit LoadUserSettingsUseCase(std::shared_ptr<IUserSettingsRepository> repository);

    // An exception from the repository reaches whoever awaits the task.
    QCoro::Task<UserSettingsEntity> execute();

private:
    std::shared_ptr<IUserSettingsRepository> m_repository;
};

} // namespace orvanta
