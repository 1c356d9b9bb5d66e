/*
 * Forwards a save request to the repository.
 */
#include "src/features/user_settings/domain/usecases/save_user_settings_use_case.h"

namespace orvanta {

SaveUserSettingsUseCase::SaveUserSettingsUseCase(
    std::shared_ptr<IUserSettingsRepository> repository)
    : m_repository(std::move(repository))
{}

QCoro::Task<> SaveUserSettingsUseCase::execute(UserSettingsEntity settings)
{
    // Held by the coroutine itself, so the repository outlives the await even if this object does
    // not.
    const auto repository = m_repository;
    co_await repository->save(settings);
}

} // namespace orvanta
