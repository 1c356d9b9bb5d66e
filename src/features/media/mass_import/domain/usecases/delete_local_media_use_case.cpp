/*
 * Passes the path on to the repository's deletion and waits for it to end.
 */
#include "src/features/media/mass_import/domain/usecases/delete_local_media_use_case.h"

#include "src/features/media/mass_import/domain/repositories/i_mass_import_media_repository.h"

namespace orvanta {

DeleteLocalMediaUseCase::DeleteLocalMediaUseCase(
    std::shared_ptr<IMassImportMediaRepository> repository)
    : m_repository(std::move(repository))
{}

QCoro::Task<> DeleteLocalMediaUseCase::execute(QString path)
{
    // The local copy keeps the repository alive while the deletion is suspended.
    auto repository = m_repository;
    co_await repository->deleteFile(std::move(path));
}

} // namespace orvanta
