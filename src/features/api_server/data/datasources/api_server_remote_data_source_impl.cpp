/*
 * Talks to the practice server over HTTP about its status, users, patients and media. A request
 * method builds its URL from the base address and encoded ids, lets makeRequest fill in the limits
 * and the device id, awaits send for the status check and parses the body into a model where one
 * is expected. What goes wrong on the way is caught and handed to fail, which turns a server
 * refusal into an ApiServerException or rethrows the failure, logging it where the operation asks
 * for that. The coroutines use this object again after a suspension, so it must outlive its
 * running tasks.
 */
#include "src/features/api_server/data/datasources/api_server_remote_data_source_impl.h"

#include "platform/http/http_client.h"
#include "src/core/services/device_id_service.h"
#include "src/core/utils/require_json_map.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/data/models/media_response_model.h"
#include "src/features/api_server/data/models/patients_response_model.h"
#include "src/features/api_server/data/models/server_error_model.h"
#include "src/features/api_server/data/utils/media_content_type.h"
#include "src/features/api_server/data/utils/uri_component.h"
#include "src/features/api_server/domain/exceptions/api_server_exception.h"
#include "src/features/api_server/domain/exceptions/invalid_path_segment_exception.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QUrl>

namespace orvanta {

namespace {

const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");
const QString kPut = QStringLiteral("PUT");
const QString kDelete = QStringLiteral("DELETE");

QString statusUrlFor(const QString& baseUrl)
{
    return baseUrl + QStringLiteral("/api/status");
}

QVariantMap nameBody(const QString& firstName, const QString& lastName)
{
    return QVariantMap{{QStringLiteral("firstName"), firstName},
                       {QStringLiteral("lastName"), lastName}};
}

// Builds the form both uploads share: one part under the field name "file". The content type is
// taken as given and not compared with the bytes.
FormData singleFileForm(const QByteArray& bytes, const QString& fileName,
                        const QString& contentType)
{
    MultipartFile file;
    file.field = QStringLiteral("file");
    file.fileName = fileName;
    file.contentType = contentType;
    file.content = bytes;
    FormData form;
    form.files.append(file);
    return form;
}

} // namespace

// Turns an error answer into an ApiServerException and returns quietly for a status below 400.
// There are three outcomes: a body that is no map gives HTTP_ERROR (a 503 with plain text becomes
// "HTTP 503"), a map that cannot be read as a server error gives UNKNOWN_ERROR ("Unknown error
// occurred (500)"), and a readable one passes on the server's own code and message. All three
// carry the status.
void throwIfServerError(const HttpResponse& response)
{
    const int status = response.statusCode;
    if (status < 400) {
        return;
    }
    // A map may arrive in either of Qt's two variant forms, and both go on to the parser; a list,
    // a text or an empty body stops here.
    if (response.data.typeId() != QMetaType::QVariantMap &&
        response.data.typeId() != QMetaType::QVariantHash) {
        throw ApiServerException(QStringLiteral("HTTP_ERROR"),
                                 QStringLiteral("HTTP ") + QString::number(status), status);
    }
    // Declared outside the try block because the throw that uses it has to stand after that block:
    // inside, the catch-all would swallow the server's code and replace it with UNKNOWN_ERROR.
    ServerErrorModel body;
    try {
        body = ServerErrorModel::fromJson(requireJsonMap(response.data));
    } catch (...) {
        throw ApiServerException(QStringLiteral("UNKNOWN_ERROR"),
                                 QStringLiteral("Unknown error occurred (") +
                                     QString::number(status) + QStringLiteral(")"),
                                 status);
    }
    throw ApiServerException(body.error.code, body.error.message, status);
}

// Only the log may be null, since fail tests it before use. The client, the configuration and the
// device id service are dereferenced without a check.
ApiServerRemoteDataSourceImpl::ApiServerRemoteDataSourceImpl(
    std::shared_ptr<HttpClient> client, std::shared_ptr<ApiServerConfig> config,
    std::shared_ptr<ILogRepository> log, std::shared_ptr<DeviceIdService> deviceIdService)
    : m_client(std::move(client))
    , m_config(std::move(config))
    , m_log(std::move(log))
    , m_deviceIdService(std::move(deviceIdService))
{}

ApiServerRemoteDataSourceImpl::~ApiServerRemoteDataSourceImpl() = default;

// Makes an id fit to be one segment of a path, and throws for the three ids that cannot be one.
// Only exact matches are refused: "..." still goes to the encoder.
QString ApiServerRemoteDataSourceImpl::encodePathSegment(const QString& id)
{
    // "%2E" is decoded again by QUrl, and dot segments are resolved before sending.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) {
        throw InvalidPathSegmentException(id);
    }
    return encodeUriComponent(id);
}

// Root of the chain of URL builders: patientsUrl, patientUrl and mediaUrl each extend the one
// before. It throws while no server address is set or when the id is refused, so the request
// methods call the builders inside a try block.
QString ApiServerRemoteDataSourceImpl::userUrl(const QString& userId) const
{
    return m_config->getBaseUrl() + QStringLiteral("/api/users/") + encodePathSegment(userId);
}

QString ApiServerRemoteDataSourceImpl::patientsUrl(const QString& userId) const
{
    return userUrl(userId) + QStringLiteral("/patients");
}

QString ApiServerRemoteDataSourceImpl::patientUrl(const QString& patientId,
                                                  const QString& userId) const
{
    return patientsUrl(userId) + QLatin1Char('/') + encodePathSegment(patientId);
}

QString ApiServerRemoteDataSourceImpl::mediaUrl(const QString& mediaId, const QString& patientId,
                                                const QString& userId) const
{
    return patientUrl(patientId, userId) + QStringLiteral("/medias/") + encodePathSegment(mediaId);
}

// Common start of the requests made here. The size limit set is the one for record answers;
// callers that expect another size, such as fetchStatus and fetchBytes, overwrite it afterwards.
HttpRequestOptions ApiServerRemoteDataSourceImpl::makeRequest(const QString& method,
                                                              const QString& url,
                                                              int receiveTimeoutMs,
                                                              bool withDeviceId) const
{
    HttpRequestOptions request;
    request.method = method;
    request.path = url;
    request.receiveTimeoutMs = receiveTimeoutMs;
    request.maxResponseBytes = kRecordAnswerMaxBytes;
    // The device id travels as a query parameter and is not part of the URL text. Status and
    // picture requests go without it.
    if (withDeviceId) {
        request.queryParameters.append(
            {QStringLiteral("deviceId"), m_deviceIdService->getDeviceId()});
    }
    return request;
}

// Sends one request and returns the answer. The expected status only decides whether the answer is
// looked at more closely: an unexpected status of 400 or more throws, while a lower one is
// returned like the expected one, so a 201 where 200 was expected still counts as success.
QCoro::Task<HttpResponse> ApiServerRemoteDataSourceImpl::send(HttpRequestOptions request,
                                                              int expectedStatus)
{
    // This copy keeps the client alive until the answer is there, and nothing after the await
    // touches a member.
    const std::shared_ptr<HttpClient> client = m_client;
    HttpResponse response = co_await client->request(std::move(request));
    if (response.statusCode != expectedStatus) {
        throwIfServerError(response);
    }
    co_return response;
}

// Common end of the failed operations; it never returns normally, since its last step rethrows.
// Value-returning coroutines rely on this: they end with a call to it and have no co_return after
// it. The failure passed in must not be null, because rethrowing a null exception pointer is
// undefined.
void ApiServerRemoteDataSourceImpl::fail(const Operation& operation,
                                         std::exception_ptr failure) const
{
    // Rethrowing is the way to look at the type behind an exception pointer. Types other than
    // HttpException fall into the empty handler and go on to be logged and rethrown below.
    try {
        std::rethrow_exception(failure);
    } catch (const HttpException& error) {
        const std::optional<HttpResponse>& response = error.response();
        if (response &&
            (error.kind() == HttpExceptionKind::BadResponse || response->statusCode >= 400)) {
            // An exception thrown inside this handler is not caught by the catch-all beside it, so
            // it leaves the method at once: the caller gets the ApiServerException, and the log
            // lines below are skipped. For a status below 400 the call returns and the original
            // failure takes the ordinary way.
            throwIfServerError(*response);
        }
    } catch (...) {
    }
    // The text names only the ids the operation has, as in "Error in deletePatient for userId=u1,
    // patientId=p7".
    if (operation.logFailures && m_log) {
        QString text = QStringLiteral("Error in ") + operation.name +
                       QStringLiteral(" for userId=") + operation.userId;
        if (operation.patientId) {
            text += QStringLiteral(", patientId=") + *operation.patientId;
        }
        if (operation.mediaId) {
            text += QStringLiteral(", mediaId=") + *operation.mediaId;
        }
        m_log->logError(text, failure);
    }
    // The caller receives the original exception object with its type kept, not a copy cut down to
    // a base class.
    std::rethrow_exception(failure);
}

// Shared by both status calls. The URL is taken by value, as are the parameters of the other
// coroutines here, because a reference could dangle once the caller has gone on during a
// suspension.
QCoro::Task<StatusModel> ApiServerRemoteDataSourceImpl::fetchStatus(QString url)
{
    // The final false turns off logging in fail, so a failed status check reaches the caller
    // without leaving an entry from this class.
    const Operation operation{QStringLiteral("getStatus"), QString(), std::nullopt, std::nullopt,
                              false};
    std::exception_ptr failure;
    try {
        HttpRequestOptions request = makeRequest(kGet, url, kStatusReceiveTimeoutMs, false);
        request.extra.insert(QStringLiteral("skipErrorLog"), true);
        request.maxResponseBytes = kStatusAnswerMaxBytes;
        const HttpResponse response = co_await send(std::move(request), 200);
        // Parsing stays inside the try block, so an answer with a good status but an unreadable
        // body is handled by fail as well.
        co_return StatusModel::fromJson(requireJsonMap(response.data));
    } catch (...) {
        failure = std::current_exception();
    }
    fail(operation, failure);
}

QCoro::Task<StatusModel> ApiServerRemoteDataSourceImpl::getStatus()
{
    QString url;
    // The base URL throws while no address has been set. That failure goes through fail too, which
    // rethrows it unchanged and unlogged.
    try {
        url = statusUrlFor(m_config->getBaseUrl());
    } catch (...) {
        const Operation operation{QStringLiteral("getStatus"), QString(), std::nullopt,
                                  std::nullopt, false};
        fail(operation, std::current_exception());
    }
    co_return co_await fetchStatus(url);
}

// Asks a given address for its status without reading or changing the configured one, so it also
// works before any address is set. The port is the same fixed one that the configuration uses.
QCoro::Task<StatusModel> ApiServerRemoteDataSourceImpl::getStatusWithIp(QString ip)
{
    const QString url = QStringLiteral("http://") + ip + QLatin1Char(':') +
                        QString::number(ApiServerConfig::kPort) + QStringLiteral("/api/status");
    co_return co_await fetchStatus(url);
}

// The user id is the last segment of the path and the request has no body. The method expects 201,
// unlike createPatient, which expects 200.
QCoro::Task<> ApiServerRemoteDataSourceImpl::initUser(QString userId)
{
    const Operation operation{QStringLiteral("initUser"), userId, std::nullopt, std::nullopt};
    std::exception_ptr failure;
    try {
        HttpRequestOptions request =
            makeRequest(kPost, userUrl(userId), kChangeReceiveTimeoutMs, true);
        co_await send(std::move(request), 201);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    fail(operation, failure);
}

QCoro::Task<UserStatsModel> ApiServerRemoteDataSourceImpl::getUserStats(QString userId)
{
    const Operation operation{QStringLiteral("getUserStats"), userId, std::nullopt, std::nullopt};
    std::exception_ptr failure;
    try {
        HttpRequestOptions request = makeRequest(kGet, userUrl(userId) + QStringLiteral("/stats"),
                                                 kListReceiveTimeoutMs, true);
        const HttpResponse response = co_await send(std::move(request), 200);
        co_return UserStatsModel::fromJson(requireJsonMap(response.data));
    } catch (...) {
        failure = std::current_exception();
    }
    fail(operation, failure);
}

QCoro::Task<QList<PatientModel>> ApiServerRemoteDataSourceImpl::getPatients(QString userId)
{
    const Operation operation{QStringLiteral("getPatients"), userId, std::nullopt, std::nullopt};
    std::exception_ptr failure;
    try {
        HttpRequestOptions request =
            makeRequest(kGet, patientsUrl(userId), kListReceiveTimeoutMs, true);
        const HttpResponse response = co_await send(std::move(request), 200);
        // The list comes wrapped in an object, so the body is read as a map first and the patients
        // are taken out of the parsed result.
        co_return PatientsResponseModel::fromJson(requireJsonMap(response.data)).patients;
    } catch (...) {
        failure = std::current_exception();
    }
    fail(operation, failure);
}

QCoro::Task<PatientModel>
ApiServerRemoteDataSourceImpl::createPatient(QString firstName, QString lastName, QString userId)
{
    const Operation operation{QStringLiteral("createPatient"), userId, std::nullopt, std::nullopt};
    std::exception_ptr failure;
    try {
        HttpRequestOptions request =
            makeRequest(kPost, patientsUrl(userId), kChangeReceiveTimeoutMs, true);
        // The names travel in the body only and are absent from the operation, so the text that
        // fail composes holds ids but no patient names.
        request.data = nameBody(firstName, lastName);
        request.headers.append(
            {QStringLiteral("Content-Type"), QStringLiteral("application/json")});
        const HttpResponse response = co_await send(std::move(request), 200);
        co_return PatientModel::fromJson(requireJsonMap(response.data));
    } catch (...) {
        failure = std::current_exception();
    }
    fail(operation, failure);
}

// Sends both names each time, so a caller that changes one must pass the current value of the
// other as well.
QCoro::Task<PatientModel> ApiServerRemoteDataSourceImpl::updatePatient(QString firstName,
                                                                       QString lastName,
                                                                       QString patientId,
                                                                       QString userId)
{
    const Operation operation{QStringLiteral("updatePatient"), userId, patientId, std::nullopt};
    std::exception_ptr failure;
    try {
        HttpRequestOptions request =
            makeRequest(kPut, patientUrl(patientId, userId), kChangeReceiveTimeoutMs, true);
        request.data = nameBody(firstName, lastName);
        request.headers.append(
            {QStringLiteral("Content-Type"), QStringLiteral("application/json")});
        const HttpResponse response = co_await send(std::move(request), 200);
        co_return PatientModel::fromJson(requireJsonMap(response.data));
    } catch (...) {
        failure = std::current_exception();
    }
    fail(operation, failure);
}

QCoro::Task<> ApiServerRemoteDataSourceImpl::deletePatient(QString patientId, QString userId)
{
    const Operation operation{QStringLiteral("deletePatient"), userId, patientId, std::nullopt};
    std::exception_ptr failure;
    try {
        HttpRequestOptions request =
            makeRequest(kDelete, patientUrl(patientId, userId), kChangeReceiveTimeoutMs, true);
        // A 204 has no body, so nothing is parsed: reaching the next line is the whole sign of
        // success.
        co_await send(std::move(request), 204);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    fail(operation, failure);
}

QCoro::Task<> ApiServerRemoteDataSourceImpl::notifyPatientOpened(QString patientId, QString userId)
{
    const Operation operation{QStringLiteral("notifyPatientOpened"), userId, patientId,
                              std::nullopt};
    std::exception_ptr failure;
    try {
        HttpRequestOptions request =
            makeRequest(kPost, patientUrl(patientId, userId) + QStringLiteral("/opened"),
                        kShortReceiveTimeoutMs, true);
        co_await send(std::move(request), 204);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    fail(operation, failure);
}

// Closing names no patient: "closed" stands where a patient id would be, directly under the user's
// patients, whereas the opened notice goes below one patient's own path.
QCoro::Task<> ApiServerRemoteDataSourceImpl::notifyPatientClosed(QString userId)
{
    const Operation operation{QStringLiteral("notifyPatientClosed"), userId, std::nullopt,
                              std::nullopt};
    std::exception_ptr failure;
    try {
        HttpRequestOptions request = makeRequest(
            kPost, patientsUrl(userId) + QStringLiteral("/closed"), kShortReceiveTimeoutMs, true);
        co_await send(std::move(request), 204);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    fail(operation, failure);
}

QCoro::Task<QList<MediaModel>> ApiServerRemoteDataSourceImpl::getMedias(QString patientId,
                                                                        QString userId)
{
    const Operation operation{QStringLiteral("getMedias"), userId, patientId, std::nullopt};
    std::exception_ptr failure;
    try {
        HttpRequestOptions request =
            makeRequest(kGet, patientUrl(patientId, userId) + QStringLiteral("/medias"),
                        kListReceiveTimeoutMs, true);
        const HttpResponse response = co_await send(std::move(request), 200);
        co_return MediaResponseModel::fromJson(requireJsonMap(response.data)).media;
    } catch (...) {
        failure = std::current_exception();
    }
    fail(operation, failure);
}

QCoro::Task<MediaModel> ApiServerRemoteDataSourceImpl::uploadMedia(QByteArray bytes,
                                                                   QString fileName,
                                                                   QString patientId,
                                                                   QString userId)
{
    const Operation operation{QStringLiteral("uploadMedia"), userId, patientId, std::nullopt};
    std::exception_ptr failure;
    try {
        HttpRequestOptions request =
            makeRequest(kPost, patientUrl(patientId, userId) + QStringLiteral("/medias"),
                        kUploadReceiveTimeoutMs, true);
        // The content type is derived from the file name alone, so the caller has to pass a name
        // whose ending fits the bytes.
        request.formData = singleFileForm(bytes, fileName, contentTypeForFileName(fileName));
        const HttpResponse response = co_await send(std::move(request), 200);
        co_return MediaModel::fromJson(requireJsonMap(response.data));
    } catch (...) {
        failure = std::current_exception();
    }
    fail(operation, failure);
}

// Puts an edited picture under an existing media id, whereas uploadMedia posts to the patient's
// collection without naming one.
QCoro::Task<MediaModel> ApiServerRemoteDataSourceImpl::uploadEditedMedia(QByteArray bytes,
                                                                         QString mediaId,
                                                                         QString patientId,
                                                                         QString userId)
{
    const Operation operation{QStringLiteral("uploadEditedMedia"), userId, patientId, mediaId};
    std::exception_ptr failure;
    try {
        HttpRequestOptions request =
            makeRequest(kPut, mediaUrl(mediaId, patientId, userId) + QStringLiteral("/edited"),
                        kUploadReceiveTimeoutMs, true);
        // The media id serves as the file name and the type is always JPEG, whatever the bytes
        // hold, so callers must hand over JPEG data.
        request.formData = singleFileForm(bytes, mediaId, QStringLiteral("image/jpeg"));
        const HttpResponse response = co_await send(std::move(request), 200);
        co_return MediaModel::fromJson(requireJsonMap(response.data));
    } catch (...) {
        failure = std::current_exception();
    }
    fail(operation, failure);
}

QCoro::Task<> ApiServerRemoteDataSourceImpl::deleteMedia(QString mediaId, QString patientId,
                                                         QString userId)
{
    const Operation operation{QStringLiteral("deleteMedia"), userId, patientId, mediaId};
    std::exception_ptr failure;
    try {
        HttpRequestOptions request = makeRequest(kDelete, mediaUrl(mediaId, patientId, userId),
                                                 kChangeReceiveTimeoutMs, true);
        co_await send(std::move(request), 204);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    fail(operation, failure);
}

// This and the two builders after it only compose an address and send nothing. Their exceptions
// reach the caller directly, without passing through fail, and the address carries no device id.
QString ApiServerRemoteDataSourceImpl::getThumbnailUrl(const QString& mediaId,
                                                       const QString& patientId,
                                                       const QString& userId)
{
    return mediaUrl(mediaId, patientId, userId) + QStringLiteral("/thumbnail");
}

QString ApiServerRemoteDataSourceImpl::getPreviewUrl(const QString& mediaId,
                                                     const QString& patientId,
                                                     const QString& userId)
{
    return mediaUrl(mediaId, patientId, userId) + QStringLiteral("/preview");
}

QString ApiServerRemoteDataSourceImpl::getRawUrl(const QString& mediaId, const QString& patientId,
                                                 const QString& userId)
{
    return mediaUrl(mediaId, patientId, userId) + QStringLiteral("/raw");
}

// Downloads one picture for getPreview and getRaw. The operation comes from the caller, so a
// failure is logged under the name of the public method and not under this one.
QCoro::Task<QByteArray> ApiServerRemoteDataSourceImpl::fetchBytes(Operation operation, QString url)
{
    std::exception_ptr failure;
    try {
        HttpRequestOptions request = makeRequest(kGet, url, kListReceiveTimeoutMs, false);
        request.responseType = HttpResponseType::Bytes;
        request.maxResponseBytes = kPictureAnswerMaxBytes;
        const HttpResponse response = co_await send(std::move(request), 200);
        // The bytes are handed on as received, with no parsing and no check that they form a
        // picture.
        co_return response.rawBody;
    } catch (...) {
        failure = std::current_exception();
    }
    fail(operation, failure);
}

QCoro::Task<QByteArray> ApiServerRemoteDataSourceImpl::getPreview(QString mediaId,
                                                                  QString patientId, QString userId)
{
    const Operation operation{QStringLiteral("getPreview"), userId, patientId, mediaId};
    QString url;
    // Only the building of the URL is guarded here. The download is awaited outside this block
    // because fetchBytes already reports its own failures; awaiting it inside would send the same
    // failure through fail twice and could log it twice.
    try {
        url = getPreviewUrl(mediaId, patientId, userId);
    } catch (...) {
        fail(operation, std::current_exception());
    }
    co_return co_await fetchBytes(operation, url);
}

// Works as getPreview does, with the same size limit and timeout, and differs only in the address
// and the operation name.
QCoro::Task<QByteArray> ApiServerRemoteDataSourceImpl::getRaw(QString mediaId, QString patientId,
                                                              QString userId)
{
    const Operation operation{QStringLiteral("getRaw"), userId, patientId, mediaId};
    QString url;
    try {
        url = getRawUrl(mediaId, patientId, userId);
    } catch (...) {
        fail(operation, std::current_exception());
    }
    co_return co_await fetchBytes(operation, url);
}

} // namespace orvanta
