/*
 * Forwards a load request to the repository.
 */
#include "src/features/user_settings/domain/usecases/load_user_settings_use_case.h"

namespace orvanta {

LoadUserSettingsUseCase::LoadUserSettingsUseCase(
    std::shared_ptr<IUserSettingsRepository> repository)
    : m_repository(std::move(repository))
{}

QCoro::Task<UserSettingsEntity> LoadUserSettingsUseCase::execute()
{
    // The coroutine's own share keeps the repository alive even if this object goes away during
    // the await.
    const auto repository = m_repository;
    co_return co_await repository->load();
}

} // namespace orvanta
