/*
 * Turns each gateway operation into one HTTP request to the session host's address, and the answer
 * into models or bytes. Single objects are requested as JSON, while the camera file and log
 * listings are fetched as raw bytes under a size limit and parsed on a worker thread before the
 * caller resumes. Failed requests and unreadable listings both reach the caller as exceptions.
 */
#include "src/features/gateway/data/datasources/gateway_remote_data_source_impl.h"

#include "platform/http/http_body_codec.h"
#include "platform/http/http_client.h"
#include "platform/http/http_exception.h"
#include "src/core/utils/require_json_map.h"
#include "src/features/gateway/data/datasources/camera_file_listing.h"
#include "src/features/gateway/data/datasources/log_file_listing.h"
#include "src/features/gateway/data/services/gateway_session_host_service.h"
#include "src/features/gateway/domain/entities/camera_file_filing.h"

#include <QCoroFuture>
#include <QtConcurrent>

namespace orvanta {

namespace {

// What reading a listing on a worker thread gave.
template <typename T> struct ListingRead {
    QList<T> entries;
    std::exception_ptr failure;
};

// A long listing is read beside the window, which keeps answering meanwhile.
template <typename T>
QCoro::Task<QList<T>> readBesideTheWindow(QByteArray raw, QList<T> (*reader)(const QByteArray&))
{
    // The bytes are moved into the task, which owns them while it runs. The reader works on a pool
    // thread, so it must not touch objects that belong to the window's thread.
    QFuture<ListingRead<T>> reading = QtConcurrent::run([raw = std::move(raw), reader]() {
        ListingRead<T> read;
        try {
            read.entries = reader(raw);
        } catch (...) {
            // Carried back as a value, so that the caller gets the exception with its own type; a
            // QFuture would wrap one that is not a QException.
            read.failure = std::current_exception();
        }
        return read;
    });
    ListingRead<T> read = co_await reading;
    if (read.failure) {
        std::rethrow_exception(read.failure);
    }
    co_return std::move(read.entries);
}

} // namespace

GatewayRemoteDataSourceImpl::GatewayRemoteDataSourceImpl(
    std::shared_ptr<HttpClient> client, std::shared_ptr<GatewaySessionHostService> hostService)
    : m_client(std::move(client))
    , m_hostService(std::move(hostService))
{}

QCoro::Task<HttpResponse> GatewayRemoteDataSourceImpl::getJson(QString path)
{
    HttpRequestOptions request;
    // The paths have no leading slash, so the base URL has to end with one. It is read for each
    // request, so a changed host counts from the next call.
    request.path = m_hostService->baseUrl() + path;
    request.responseType = HttpResponseType::Json;
    // The local copy keeps the client alive until the answer is in, even if this object is
    // destroyed meanwhile.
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
    // One limit serves both kinds of download and also the delete, whose answer carries no
    // picture.
    request.maxResponseBytes = kMaxCameraFileBytes;
    const std::shared_ptr<HttpClient> client = m_client;
    co_return co_await client->request(std::move(request));
}

QCoro::Task<GatewayInfoModel> GatewayRemoteDataSourceImpl::getGatewayInfo()
{
    const HttpResponse response = co_await getJson(QStringLiteral("gateway/info"));
    co_return GatewayInfoModel::fromJson(requireJsonMap(response.data));
}

QCoro::Task<QByteArray> GatewayRemoteDataSourceImpl::getListing(QString path, qint64 maxBytes)
{
    HttpRequestOptions request;
    request.path = m_hostService->baseUrl() + path;
    // Taken as bytes, so that the window's thread does not parse it.
    request.responseType = HttpResponseType::Bytes;
    request.maxResponseBytes = maxBytes;
    const std::shared_ptr<HttpClient> client = m_client;
    HttpResponse response;
    try {
        response = co_await client->request(std::move(request));
    } catch (const HttpException& error) {
        // An error answer is read as the gateway's other answers are, for its error body.
        if (!error.response()) {
            // Without a response there is no body to decode, so the exception goes on unchanged.
            throw;
        }
        HttpResponse answered = *error.response();
        bool decoded = true;
        answered.data =
            decodeHttpBody(answered.rawBody, answered.header(QStringLiteral("Content-Type")),
                           HttpResponseType::Auto, &decoded);
        // Still an HttpException of the same kind, so callers that sort failures by type or kind
        // see no difference; only the response's data is new.
        throw HttpException(error.kind(), error.request(), std::move(answered), error.message(),
                            error.error(), error.wrapped());
    }
    co_return std::move(response.rawBody);
}

QCoro::Task<QList<CameraFileModel>> GatewayRemoteDataSourceImpl::getCameraFiles()
{
    QByteArray raw =
        co_await getListing(QStringLiteral("camera/files"), kMaxCameraFileListingBytes);
    // The reader's limit on the number of entries applies on top of the byte limit above.
    co_return co_await readBesideTheWindow(std::move(raw), &readCameraFileListing);
}

QCoro::Task<QByteArray> GatewayRemoteDataSourceImpl::downloadCameraFile(QString fullPath)
{
    const HttpResponse response =
        co_await getWithFullPath(QStringLiteral("camera/file/download"), std::move(fullPath), true);
    // The body is returned as it came, whatever its content type, so the caller has to check that
    // it is a picture.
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
    // Each entry holds a whole log file: only the client's own size limit applies.
    QByteArray raw = co_await getListing(QStringLiteral("logs"), kDefaultMaxResponseBytes);
    co_return co_await readBesideTheWindow(std::move(raw), &readLogFileListing);
}

QCoro::Task<LogFileModel> GatewayRemoteDataSourceImpl::getLatestLogFile()
{
    // The answer is one object and not an array, so it takes the plain JSON way without a worker
    // thread.
    const HttpResponse response = co_await getJson(QStringLiteral("logs/latest"));
    co_return LogFileModel::fromJson(requireJsonMap(response.data));
}

} // namespace orvanta
