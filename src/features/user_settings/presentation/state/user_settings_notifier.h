#pragma once

#include "platform/state/state_notifier.h"
#include "src/features/user_settings/domain/entities/user_settings_entity.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace orvanta {

class LoadUserSettingsUseCase;
class SaveUserSettingsUseCase;

// The application-wide administration switches. Starts with every switch off and at once
// starts reading the stored ones, without waiting; their value replaces the state when it
// arrives. A failing read leaves the switches off.
class UserSettingsNotifier : public StateNotifier<UserSettingsEntity>,
                             public std::enable_shared_from_this<UserSettingsNotifier> {
public:
    // Builds the holder and starts the first load.
    static std::shared_ptr<UserSettingsNotifier>
    create(std::shared_ptr<LoadUserSettingsUseCase> loadUseCase,
           std::shared_ptr<SaveUserSettingsUseCase> saveUseCase);

    UserSettingsNotifier(std::shared_ptr<LoadUserSettingsUseCase> loadUseCase,
                         std::shared_ptr<SaveUserSettingsUseCase> saveUseCase);

    // Replaces the given switches at once (listeners are told before the save) and completes
    // when the new state is stored. A failing save keeps the new state in memory.
    QCoro::Task<> update(std::optional<bool> showHttpErrorDetails = std::nullopt,
                         std::optional<bool> showTestsMenu = std::nullopt,
                         std::optional<bool> showAdditionalInfos = std::nullopt,
                         std::optional<bool> showLegacyImport = std::nullopt);

    bool shouldShowHttpErrorDetails() const { return state().showHttpErrorDetails; }

private:
    void startLoading();

    std::shared_ptr<LoadUserSettingsUseCase> m_loadUseCase;
    std::shared_ptr<SaveUserSettingsUseCase> m_saveUseCase;
};

// What screens read and watch: the locator's one UserSettingsNotifier.
std::shared_ptr<UserSettingsNotifier> userSettingsNotifierProvider();

} // namespace orvanta
