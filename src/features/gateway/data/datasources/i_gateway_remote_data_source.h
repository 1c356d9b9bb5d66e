#pragma once

#include "src/features/gateway/data/models/gateway_models.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

namespace orvanta {

// The camera gateway's API: every operation is a GET on the gateway's base address. Failures of
// the HTTP client and of the reading reach the caller unchanged.
class IGatewayRemoteDataSource {
public:
    virtual ~IGatewayRemoteDataSource() = default;

    virtual QCoro::Task<GatewayInfoModel> getGatewayInfo() = 0;
    virtual QCoro::Task<QList<CameraFileModel>> getCameraFiles() = 0;
    virtual QCoro::Task<QByteArray> downloadCameraFile(QString fullPath) = 0;
    virtual QCoro::Task<QByteArray> legacyDownloadCameraFile(QString fullPath) = 0;
    virtual QCoro::Task<> deleteCameraFile(QString fullPath) = 0;
    virtual QCoro::Task<QList<LogFileModel>> getLogFiles() = 0;
    virtual QCoro::Task<LogFileModel> getLatestLogFile() = 0;
};

} // namespace orvanta
