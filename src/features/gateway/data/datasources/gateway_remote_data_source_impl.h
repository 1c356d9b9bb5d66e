#pragma once

#include "src/features/gateway/data/datasources/i_gateway_remote_data_source.h"

#include <memory>

namespace orvanta {

class HttpClient;
struct HttpResponse;
class GatewaySessionHostService;

// The gateway's API over its pinned HTTPS client. Each call builds its address from the
// host service at the moment of the call; fullPath travels as a query parameter, encoded
// whole (slashes included).
class GatewayRemoteDataSourceImpl : public IGatewayRemoteDataSource {
public:
    GatewayRemoteDataSourceImpl(std::shared_ptr<HttpClient> client,
                                std::shared_ptr<GatewaySessionHostService> hostService);

    QCoro::Task<GatewayInfoModel> getGatewayInfo() override;
    QCoro::Task<QList<CameraFileModel>> getCameraFiles() override;
    QCoro::Task<QByteArray> downloadCameraFile(QString fullPath) override;
    QCoro::Task<QByteArray> legacyDownloadCameraFile(QString fullPath) override;
    QCoro::Task<> deleteCameraFile(QString fullPath) override;
    QCoro::Task<QList<LogFileModel>> getLogFiles() override;
    QCoro::Task<LogFileModel> getLatestLogFile() override;

private:
    QCoro::Task<HttpResponse> getJson(QString path);
    QCoro::Task<HttpResponse> getWithFullPath(QString path, QString fullPath, bool asBytes);
    // A listing's bytes, up to maxBytes; a failed answer carries its decoded error body.
    QCoro::Task<QByteArray> getListing(QString path, qint64 maxBytes);

    std::shared_ptr<HttpClient> m_client;
    std::shared_ptr<GatewaySessionHostService> m_hostService;
};

} // namespace orvanta
