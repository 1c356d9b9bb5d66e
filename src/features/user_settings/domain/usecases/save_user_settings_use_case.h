/*
 * Gives callers one operation for saving a complete settings value through the repository
 * interface.
 */
#pragma once

#include "src/features/user_settings/domain/repositories/i_user_settings_repository.h"

#include <memory>

namespace orvanta {

// Stores the administration switches.
class SaveUserSettingsUseCase {
public:
    explicit SaveUserSettingsUseCase(std::shared_ptr<IUserSettingsRepository> repository);

    // Takes the settings by value, so the caller's object may change or vanish meanwhile.
    QCoro::Task<> execute(UserSettingsEntity settings);

private:
    std::shared_ptr<IUserSettingsRepository> m_repository;
};

} // namespace orvanta
