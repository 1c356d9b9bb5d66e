/*
 * Hands the user id to the repository and waits until it is done.
 */
#include "src/features/api_server/domain/usecases/init_user_use_case.h"

#include "src/features/api_server/domain/repositories/i_api_server_repository.h"

namespace orvanta {

InitUserUseCase::InitUserUseCase(std::shared_ptr<IApiServerRepository> repository)
    : m_repository(std::move(repository))
{}

QCoro::Task<> InitUserUseCase::execute(QString userId)
{
    // The coroutine holds its own reference, so the repository survives the use case while
    // awaited.
    const auto repository = m_repository;
    co_await repository->initUser(std::move(userId));
}

} // namespace orvanta
