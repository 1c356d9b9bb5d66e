/*
 * Holds the current switches in memory and keeps them in step with storage through the two use
 * cases. create() builds the notifier and starts a background load whose result replaces the whole
 * state, while update() changes the state first and then awaits the save. Construction goes
 * through create(), because the constructor alone starts no load.
 */
#include "src/features/user_settings/presentation/state/user_settings_notifier.h"

#include "platform/async/fire_and_forget.h"
#include "src/core/di/service_locator.h"
#include "src/features/user_settings/domain/usecases/load_user_settings_use_case.h"
#include "src/features/user_settings/domain/usecases/save_user_settings_use_case.h"

namespace orvanta {

namespace {
// The weak pointer lets the notifier be destroyed while the read is running; the result is then
// dropped. A strong one would keep it alive until the read ended.
QCoro::Task<> loadInto(std::weak_ptr<UserSettingsNotifier> weakNotifier,
                       std::shared_ptr<LoadUserSettingsUseCase> loadUseCase)
{
    const UserSettingsEntity loaded = co_await loadUseCase->execute();
    if (const auto notifier = weakNotifier.lock()) {
        notifier->setState(loaded);
    }
}
} // namespace

std::shared_ptr<UserSettingsNotifier>
UserSettingsNotifier::create(std::shared_ptr<LoadUserSettingsUseCase> loadUseCase,
                             std::shared_ptr<SaveUserSettingsUseCase> saveUseCase)
{
    auto notifier =
        std::make_shared<UserSettingsNotifier>(std::move(loadUseCase), std::move(saveUseCase));
    // Has to follow make_shared: inside the constructor weak_from_this() would still be empty and
    // the loaded value would be lost.
    notifier->startLoading();
    return notifier;
}

UserSettingsNotifier::UserSettingsNotifier(std::shared_ptr<LoadUserSettingsUseCase> loadUseCase,
                                           std::shared_ptr<SaveUserSettingsUseCase> saveUseCase)
    : StateNotifier<UserSettingsEntity>(UserSettingsEntity{})
    , m_loadUseCase(std::move(loadUseCase))
    , m_saveUseCase(std::move(saveUseCase))
{}

void UserSettingsNotifier::startLoading()
{
    fireAndForget(loadInto(weak_from_this(), m_loadUseCase));
}

QCoro::Task<> UserSettingsNotifier::update(std::optional<bool> showHttpErrorDetails,
                                           std::optional<bool> showTestsMenu,
                                           std::optional<bool> showAdditionalInfos,
                                           std::optional<bool> showLegacyImport)
{
    const UserSettingsEntity next = state().copyWith(showHttpErrorDetails, showTestsMenu,
                                                     showAdditionalInfos, showLegacyImport);
    setState(next);
    // After this copy the coroutine no longer needs the notifier, which may be gone before the
    // save ends.
    const auto saveUseCase = m_saveUseCase;
    co_await saveUseCase->execute(next);
}

std::shared_ptr<UserSettingsNotifier> userSettingsNotifierProvider()
{
    return sl().get<UserSettingsNotifier>();
}

} // namespace orvanta
