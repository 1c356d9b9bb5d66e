#include "src/features/gateway/data/datasources/gateway_remote_data_source_impl.h"

#include "platform/http/http_body_codec.h"
#include "platform/http/http_client.h"
#include "platform/http/http_exception.h"
#include "src/core/utils/require_json_map.h"
#include "src/features/gateway/data/datasources/camera_file_listing.h"
#include "src/features/gateway/data/services/gateway_session_host_service.h"
#include "src/features/gateway/domain/entities/camera_file_filing.h"

#include <QCoroFuture>
#include <QtConcurrent>

namespace orvanta {

namespace {

// Every element of a JSON array, each an object; anything else is a FormatException.
QList<QVariantMap> requireJsonObjectList(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList) {
        throw FormatException(
            (QStringLiteral("Expected JSON array but got ") + jsonTypeName(value)).toStdString());
    }
    QList<QVariantMap> objects;
    for (const QVariant& element : value.toList()) {
        objects.append(requireJsonMap(element));
    }
    return objects;
}

// What reading a listing on a worker thread gave.
struct ListingRead {
    QList<CameraFileModel> files;
    std::exception_ptr failure;
};

} // namespace

GatewayRemoteDataSourceImpl::GatewayRemoteDataSourceImpl(
    std::shared_ptr<HttpClient> client, std::shared_ptr<GatewaySessionHostService> hostService)
    : m_client(std::move(client))
    , m_hostService(std::move(hostService))
{}

QCoro::Task<HttpResponse> GatewayRemoteDataSourceImpl::getJson(QString path)
{
    HttpRequestOptions request;
    request.path = m_hostService->baseUrl() + path;
    request.responseType = HttpResponseType::Json;
    const std::shared_ptr<HttpClient> client = m_client;
    co_return co_await client->request(std::move(request));
}

QCoro::Task<HttpResponse>
GatewayRemoteDataSourceImpl::getWithFullPath(QString path, QString fullPath, bool asBytes)
{
    HttpRequestOptions request;
    request.path = m_hostService->baseUrl() + path;
    request.queryParameters.append({QStringLiteral("fullPath"), fullPath});
    request.responseType = asBytes ? HttpResponseType::Bytes : HttpResponseType::Auto;
    request.maxResponseBytes = kMaxCameraFileBytes;
    const std::shared_ptr<HttpClient> client = m_client;
    co_return co_await client->request(std::move(request));
}

QCoro::Task<GatewayInfoModel> GatewayRemoteDataSourceImpl::getGatewayInfo()
{
    const HttpResponse response = co_await getJson(QStringLiteral("gateway/info"));
    co_return GatewayInfoModel::fromJson(requireJsonMap(response.data));
}

QCoro::Task<QList<CameraFileModel>> GatewayRemoteDataSourceImpl::getCameraFiles()
{
    HttpRequestOptions request;
    request.path = m_hostService->baseUrl() + QStringLiteral("camera/files");
    request.responseType = HttpResponseType::Bytes;
    request.maxResponseBytes = kMaxCameraFileListingBytes;
    const std::shared_ptr<HttpClient> client = m_client;
    HttpResponse response;
    try {
        response = co_await client->request(std::move(request));
    } catch (const HttpException& error) {
        // An error answer is read as the gateway's other answers are, for its error body.
        if (!error.response()) {
            throw;
        }
        HttpResponse answered = *error.response();
        bool decoded = true;
        answered.data =
            decodeHttpBody(answered.rawBody, answered.header(QStringLiteral("Content-Type")),
                           HttpResponseType::Auto, &decoded);
        throw HttpException(error.kind(), error.request(), std::move(answered), error.message(),
                            error.error(), error.wrapped());
    }
    // A long listing is read beside the window, which keeps answering meanwhile.
    QFuture<ListingRead> reading = QtConcurrent::run([raw = response.rawBody]() {
        ListingRead read;
        try {
            read.files = readCameraFileListing(raw);
        } catch (...) {
            read.failure = std::current_exception();
        }
        return read;
    });
    ListingRead read = co_await reading;
    if (read.failure) {
        std::rethrow_exception(read.failure);
    }
    co_return std::move(read.files);
}

QCoro::Task<QByteArray> GatewayRemoteDataSourceImpl::downloadCameraFile(QString fullPath)
{
    const HttpResponse response =
        co_await getWithFullPath(QStringLiteral("camera/file/download"), std::move(fullPath), true);
    co_return response.rawBody;
}

QCoro::Task<QByteArray> GatewayRemoteDataSourceImpl::legacyDownloadCameraFile(QString fullPath)
{
    const HttpResponse response = co_await getWithFullPath(
        QStringLiteral("camera/file/legacyDownload"), std::move(fullPath), true);
    co_return response.rawBody;
}

QCoro::Task<> GatewayRemoteDataSourceImpl::deleteCameraFile(QString fullPath)
{
    // The answer's body is never read.
    co_await getWithFullPath(QStringLiteral("camera/file/delete"), std::move(fullPath), true);
}

QCoro::Task<QList<LogFileModel>> GatewayRemoteDataSourceImpl::getLogFiles()
{
    const HttpResponse response = co_await getJson(QStringLiteral("logs"));
    QList<LogFileModel> files;
    for (const QVariantMap& object : requireJsonObjectList(response.data)) {
        files.append(LogFileModel::fromJson(object));
    }
    co_return files;
}

QCoro::Task<LogFileModel> GatewayRemoteDataSourceImpl::getLatestLogFile()
{
    const HttpResponse response = co_await getJson(QStringLiteral("logs/latest"));
    co_return LogFileModel::fromJson(requireJsonMap(response.data));
}

} // namespace orvanta
