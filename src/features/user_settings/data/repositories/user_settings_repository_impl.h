#pragma once

#include "src/features/user_settings/domain/repositories/i_user_settings_repository.h"

#include <memory>

namespace orvanta {

class PreferenceStore;

// The switches as one boolean entry each in the preference store; a missing entry reads as off.
class UserSettingsRepositoryImpl : public IUserSettingsRepository {
public:
    static constexpr const char* kShowHttpErrorDetailsKey = "showHttpErrorDetails";
    static constexpr const char* kShowTestsMenuKey = "showTestsMenu";
    static constexpr const char* kShowAdditionalInfosKey = "showAdditionalInfos";
    static constexpr const char* kShowLegacyImportKey = "showLegacyImport";

    explicit UserSettingsRepositoryImpl(std::shared_ptr<PreferenceStore> preferenceStore);

    QCoro::Task<UserSettingsEntity> load() override;
    QCoro::Task<> save(UserSettingsEntity settings) override;

private:
    std::shared_ptr<PreferenceStore> m_preferenceStore;
};

} // namespace orvanta
