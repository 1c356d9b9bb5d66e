/*
 * Declares the repository that stands between the domain interface and the REST client. It holds
 * shared ownership of the client and no other state, so calls do not depend on one another here.
 */
#pragma once

#include "src/features/api_server/domain/repositories/i_api_server_repository.h"

#include <memory>

namespace orvanta {

// A forward declaration is enough for a shared_ptr member; the implementation file includes the
// full interface because it calls its methods.
class IApiServerRemoteDataSource;

// Forwards every operation unchanged to the REST client.
class ApiServerRepositoryImpl : public IApiServerRepository {
public:
    // The client must not be null, since every method dereferences it without a check.
    explicit ApiServerRepositoryImpl(std::shared_ptr<IApiServerRemoteDataSource> remoteDataSource);

    // The methods returning a task take their arguments by value, so that they survive in the
    // coroutine frame while the request runs.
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
    // The three URL methods answer synchronously and therefore take references. Ids go from the
    // narrowest to the widest: media, patient, user.
    QString getThumbnailUrl(const QString& mediaId, const QString& patientId,
                            const QString& userId) override;
    QString getPreviewUrl(const QString& mediaId, const QString& patientId,
                          const QString& userId) override;
    QString getRawUrl(const QString& mediaId, const QString& patientId,
                      const QString& userId) override;
    QCoro::Task<QByteArray> getPreview(QString mediaId, QString patientId, QString userId) override;
    QCoro::Task<QByteArray> getRaw(QString mediaId, QString patientId, QString userId) override;

private:
    // Shared, so that a running coroutine can hold its own reference beyond the life of this
    // object.
    std::shared_ptr<IApiServerRemoteDataSource> m_remoteDataSource;
};

} // namespace orvanta
