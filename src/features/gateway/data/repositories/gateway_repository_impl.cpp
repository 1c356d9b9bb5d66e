/*
 * Forwards each call to the data source and maps the models it returns to entities through the
 * toEntity overloads. The methods are coroutines that await a single data source call, and nothing
 * is cached between calls. No exception is caught here, so a failed request or reading reaches the
 * awaiting caller.
 */
#include "src/features/gateway/data/repositories/gateway_repository_impl.h"

#include "src/features/gateway/data/datasources/i_gateway_remote_data_source.h"

namespace orvanta {

GatewayRepositoryImpl::GatewayRepositoryImpl(std::shared_ptr<IGatewayRemoteDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{}

GatewayInfoEntity GatewayRepositoryImpl::toEntity(const GatewayInfoModel& model)
{
    return GatewayInfoEntity{model.cameraName, model.gatewayName};
}

CameraFileEntity GatewayRepositoryImpl::toEntity(const CameraFileModel& model)
{
    // fromMSecsSinceEpoch yields local time, so 0 shows as 01:00 on 1 January 1970 in a UTC+1
    // zone. The instant is unchanged, and FiledCameraFilesStore::save gets the same number back
    // with toMSecsSinceEpoch.
    return CameraFileEntity{model.fullPath, model.size, model.mimeType,
                            QDateTime::fromMSecsSinceEpoch(model.timestamp)};
}

LogFileEntity GatewayRepositoryImpl::toEntity(const LogFileModel& model)
{
    return LogFileEntity{model.fileName, model.content, model.lastModified};
}

QCoro::Task<GatewayInfoEntity> GatewayRepositoryImpl::getGatewayInfo()
{
    // The coroutine's own copy keeps the data source alive while it is suspended, even if this
    // repository is destroyed meanwhile. After the co_await no member is read, as toEntity is
    // static. The other methods rely on the same pattern.
    const std::shared_ptr<IGatewayRemoteDataSource> dataSource = m_dataSource;
    const GatewayInfoModel model = co_await dataSource->getGatewayInfo();
    co_return toEntity(model);
}

QCoro::Task<QList<CameraFileEntity>> GatewayRepositoryImpl::getCameraFiles()
{
    const std::shared_ptr<IGatewayRemoteDataSource> dataSource = m_dataSource;
    const QList<CameraFileModel> models = co_await dataSource->getCameraFiles();
    QList<CameraFileEntity> entities;
    entities.reserve(models.size());
    // The gateway's order and any duplicates are kept; an empty listing gives an empty list.
    for (const CameraFileModel& model : models) {
        entities.append(toEntity(model));
    }
    co_return entities;
}

QCoro::Task<QByteArray> GatewayRepositoryImpl::downloadCameraFile(QString fullPath)
{
    const std::shared_ptr<IGatewayRemoteDataSource> dataSource = m_dataSource;
    // fullPath is a by-value parameter, so it lives in the coroutine's frame and can be moved on
    // without touching the caller's string.
    co_return co_await dataSource->downloadCameraFile(std::move(fullPath));
}

QCoro::Task<QByteArray> GatewayRepositoryImpl::legacyDownloadCameraFile(QString fullPath)
{
    const std::shared_ptr<IGatewayRemoteDataSource> dataSource = m_dataSource;
    co_return co_await dataSource->legacyDownloadCameraFile(std::move(fullPath));
}

QCoro::Task<> GatewayRepositoryImpl::deleteCameraFile(QString fullPath)
{
    const std::shared_ptr<IGatewayRemoteDataSource> dataSource = m_dataSource;
    // Returning normally means the data source reported no failure; there is no other result to
    // look at.
    co_await dataSource->deleteCameraFile(std::move(fullPath));
}

QCoro::Task<QList<LogFileEntity>> GatewayRepositoryImpl::getLogFiles()
{
    const std::shared_ptr<IGatewayRemoteDataSource> dataSource = m_dataSource;
    const QList<LogFileModel> models = co_await dataSource->getLogFiles();
    QList<LogFileEntity> entities;
    entities.reserve(models.size());
    for (const LogFileModel& model : models) {
        entities.append(toEntity(model));
    }
    co_return entities;
}

QCoro::Task<LogFileEntity> GatewayRepositoryImpl::getLatestLogFile()
{
    const std::shared_ptr<IGatewayRemoteDataSource> dataSource = m_dataSource;
    const LogFileModel model = co_await dataSource->getLatestLogFile();
    co_return toEntity(model);
}

} // namespace orvanta
