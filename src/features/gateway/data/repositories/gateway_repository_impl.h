#pragma once

#include "src/features/gateway/domain/repositories/i_gateway_repository.h"

#include <memory>

namespace orvanta {

class IGatewayRemoteDataSource;
struct GatewayInfoModel;
struct CameraFileModel;
struct LogFileModel;

// Turns the gateway's records into entities field by field; bytes and the delete pass
// straight through.
class GatewayRepositoryImpl : public IGatewayRepository {
public:
    explicit GatewayRepositoryImpl(std::shared_ptr<IGatewayRemoteDataSource> dataSource);

    QCoro::Task<GatewayInfoEntity> getGatewayInfo() override;
    QCoro::Task<QList<CameraFileEntity>> getCameraFiles() override;
    QCoro::Task<QByteArray> downloadCameraFile(QString fullPath) override;
    QCoro::Task<QByteArray> legacyDownloadCameraFile(QString fullPath) override;
    QCoro::Task<> deleteCameraFile(QString fullPath) override;
    QCoro::Task<QList<LogFileEntity>> getLogFiles() override;
    QCoro::Task<LogFileEntity> getLatestLogFile() override;

    static GatewayInfoEntity toEntity(const GatewayInfoModel& model);
    // The timestamp becomes a local date and time.
    static CameraFileEntity toEntity(const CameraFileModel& model);
    static LogFileEntity toEntity(const LogFileModel& model);

private:
    std::shared_ptr<IGatewayRemoteDataSource> m_dataSource;
};

} // namespace orvanta
