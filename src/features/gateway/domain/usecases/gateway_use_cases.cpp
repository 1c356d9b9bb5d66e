/*
 * Each use case is a coroutine that hands its call to the shared repository and returns the
 * awaited result; exceptions pass through to the awaiting caller. The repository pointer is
 * dereferenced without a check, so it must not be null.
 */
#include "src/features/gateway/domain/usecases/gateway_use_cases.h"

#include "src/features/gateway/domain/repositories/i_gateway_repository.h"

namespace orvanta {

QCoro::Task<GatewayInfoEntity> GetGatewayInfoUseCase::execute()
{
    // The local copy lives in the coroutine frame and keeps the repository alive until the call
    // completes, even if the use case is destroyed meanwhile. After a suspension, m_repository
    // could not be read in that case. The other methods do the same.
    const std::shared_ptr<IGatewayRepository> repository = m_repository;
    co_return co_await repository->getGatewayInfo();
}

QCoro::Task<QList<CameraFileEntity>> GetCameraFilesUseCase::execute()
{
    const std::shared_ptr<IGatewayRepository> repository = m_repository;
    co_return co_await repository->getCameraFiles();
}

QCoro::Task<QByteArray> DownloadCameraFileUseCase::fromPath(QString fullPath)
{
    const std::shared_ptr<IGatewayRepository> repository = m_repository;
    co_return co_await repository->downloadCameraFile(std::move(fullPath));
}

QCoro::Task<QByteArray> LegacyDownloadCameraFileUseCase::fromPath(QString fullPath)
{
    const std::shared_ptr<IGatewayRepository> repository = m_repository;
    co_return co_await repository->legacyDownloadCameraFile(std::move(fullPath));
}

QCoro::Task<> DeleteCameraFileUseCase::fromPath(QString fullPath)
{
    const std::shared_ptr<IGatewayRepository> repository = m_repository;
    co_await repository->deleteCameraFile(std::move(fullPath));
}

QCoro::Task<QList<LogFileEntity>> GetLogFilesUseCase::execute()
{
    const std::shared_ptr<IGatewayRepository> repository = m_repository;
    co_return co_await repository->getLogFiles();
}

QCoro::Task<LogFileEntity> GetLatestLogFileUseCase::execute()
{
    const std::shared_ptr<IGatewayRepository> repository = m_repository;
    co_return co_await repository->getLatestLogFile();
}

} // namespace orvanta
