#pragma once

#include "src/features/gateway/domain/entities/gateway_entities.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

namespace orvanta {

// The camera gateway's operations in entities; failures reach the caller unchanged.
class IGatewayRepository {
public:
    virtual ~IGatewayRepository() = default;

    virtual QCoro::Task<GatewayInfoEntity> getGatewayInfo() = 0;
    // In the gateway's order.
    virtual QCoro::Task<QList<CameraFileEntity>> getCameraFiles() = 0;
    virtual QCoro::Task<QByteArray> downloadCameraFile(QString fullPath) = 0;
    virtual QCoro::Task<QByteArray> legacyDownloadCameraFile(QString fullPath) = 0;
    virtual QCoro::Task<> deleteCameraFile(QString fullPath) = 0;
    virtual QCoro::Task<QList<LogFileEntity>> getLogFiles() = 0;
    virtual QCoro::Task<LogFileEntity> getLatestLogFile() = 0;
};

} // namespace orvanta
