#pragma once

#include "platform/http/http_types.h"
#include "src/features/api_server/data/datasources/i_api_server_remote_data_source.h"

#include <exception>
#include <memory>
#include <optional>

namespace orvanta {

class ApiServerConfig;
class DeviceIdService;
class HttpClient;
class ILogRepository;

// The REST client of the practice server. Every path segment taken from an id (user, patient,
// picture) is percent-encoded, so that no id can reach another resource.
class ApiServerRemoteDataSourceImpl : public IApiServerRemoteDataSource {
public:
    ApiServerRemoteDataSourceImpl(std::shared_ptr<HttpClient> client,
                                  std::shared_ptr<ApiServerConfig> config,
                                  std::shared_ptr<ILogRepository> log,
                                  std::shared_ptr<DeviceIdService> deviceIdService);
    ~ApiServerRemoteDataSourceImpl() override;

    QCoro::Task<StatusModel> getStatus() override;
    QCoro::Task<StatusModel> getStatusWithIp(QString ip) override;
    QCoro::Task<> initUser(QString userId) override;
    QCoro::Task<UserStatsModel> getUserStats(QString userId) override;
    QCoro::Task<QList<PatientModel>> getPatients(QString userId) override;
    QCoro::Task<PatientModel> createPatient(QString firstName, QString lastName,
                                            QString userId) override;
    QCoro::Task<PatientModel> updatePatient(QString firstName, QString lastName, QString patientId,
                                            QString userId) override;
    QCoro::Task<> deletePatient(QString patientId, QString userId) override;
    QCoro::Task<> notifyPatientOpened(QString patientId, QString userId) override;
    QCoro::Task<> notifyPatientClosed(QString userId) override;
    QCoro::Task<QList<MediaModel>> getMedias(QString patientId, QString userId) override;
    QCoro::Task<MediaModel> uploadMedia(QByteArray bytes, QString fileName, QString patientId,
                                        QString userId) override;
    QCoro::Task<MediaModel> uploadEditedMedia(QByteArray bytes, QString mediaId, QString patientId,
                                              QString userId) override;
    QCoro::Task<> deleteMedia(QString mediaId, QString patientId, QString userId) override;
    QString getThumbnailUrl(const QString& mediaId, const QString& patientId,
                            const QString& userId) override;
    QString getPreviewUrl(const QString& mediaId, const QString& patientId,
                          const QString& userId) override;
    QString getRawUrl(const QString& mediaId, const QString& patientId,
                      const QString& userId) override;
    QCoro::Task<QByteArray> getPreview(QString mediaId, QString patientId, QString userId) override;
    QCoro::Task<QByteArray> getRaw(QString mediaId, QString patientId, QString userId) override;

    // One id as one path segment: every byte of its UTF-8 form except letters, digits and
    // "-", ".", "_", "~" becomes "%XX". An empty id, "." and ".." throw
    // InvalidPathSegmentException.
    static QString encodePathSegment(const QString& id);

    // Receive time-outs of the operations, in milliseconds.
    static constexpr int kStatusReceiveTimeoutMs = 5000;
    static constexpr int kShortReceiveTimeoutMs = 5000;
    static constexpr int kChangeReceiveTimeoutMs = 10000;
    static constexpr int kListReceiveTimeoutMs = 30000;
    static constexpr int kUploadReceiveTimeoutMs = 60000;
    // The largest answers read: a status, a record or list of records, a picture.
    static constexpr qint64 kStatusAnswerMaxBytes = 64 * 1024;
    static constexpr qint64 kRecordAnswerMaxBytes = 32 * 1024 * 1024;
    static constexpr qint64 kPictureAnswerMaxBytes = qint64(1024) * 1024 * 1024;

private:
    struct Operation {
        QString name;
        QString userId;
        std::optional<QString> patientId;
        std::optional<QString> mediaId;
        bool logFailures = true;
    };

    QString userUrl(const QString& userId) const;
    QString patientsUrl(const QString& userId) const;
    QString patientUrl(const QString& patientId, const QString& userId) const;
    QString mediaUrl(const QString& mediaId, const QString& patientId, const QString& userId) const;
    HttpRequestOptions makeRequest(const QString& method, const QString& url, int receiveTimeoutMs,
                                   bool withDeviceId) const;
    QCoro::Task<HttpResponse> send(HttpRequestOptions request, int expectedStatus);
    QCoro::Task<StatusModel> fetchStatus(QString url);
    QCoro::Task<QByteArray> fetchBytes(Operation operation, QString url);
    // Turns an answer of 400 or more into ApiServerException, logs the failure when the operation
    // logs, and throws.
    [[noreturn]] void fail(const Operation& operation, std::exception_ptr failure) const;

    std::shared_ptr<HttpClient> m_client;
    std::shared_ptr<ApiServerConfig> m_config;
    std::shared_ptr<ILogRepository> m_log;
    std::shared_ptr<DeviceIdService> m_deviceIdService;
};

// The error mapping of a server answer: nothing below 400; else ApiServerException with the
// code and message of its error body, "HTTP_ERROR" when the body is no JSON object, or
// "UNKNOWN_ERROR" when the object cannot be read.
void throwIfServerError(const HttpResponse& response);

} // namespace orvanta
