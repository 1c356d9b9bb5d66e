/*
 * Declares the asynchronous contract through which callers reach users, patients and pictures on
 * the server, with no transport detail in its signatures. Operations that need an answer return a
 * QCoro task, so their failures surface where the task is awaited, and a task that is dropped
 * unawaited takes its failure with it. The three URL builders are plain calls that hand back text.
 * Ids run from the narrowest to the widest, with the user id last wherever one is taken.
 */
#pragma once

#include "src/features/api_server/data/models/media_model.h"
#include "src/features/api_server/data/models/patient_model.h"
#include "src/features/api_server/data/models/status_model.h"
#include "src/features/api_server/data/models/user_stats_model.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

namespace orvanta {

// The REST operations of the practice server. Failures: ServerConfigurationException while no
// address is set, ApiServerException for an answer of 400 or more, HttpException for transport
// failures, ModelTypeException / FormatException for answers that cannot be read.
class IApiServerRemoteDataSource {
public:
    virtual ~IApiServerRemoteDataSource() = default;

    virtual QCoro::Task<StatusModel> getStatus() = 0;
    virtual QCoro::Task<StatusModel> getStatusWithIp(QString ip) = 0;
    virtual QCoro::Task<> initUser(QString userId) = 0;
    virtual QCoro::Task<UserStatsModel> getUserStats(QString userId) = 0;
    virtual QCoro::Task<QList<PatientModel>> getPatients(QString userId) = 0;
    virtual QCoro::Task<PatientModel> createPatient(QString firstName, QString lastName,
                                                    QString userId) = 0;
    // All four arguments are QString, so swapped names or ids still compile; check the order at
    // each call.
    virtual QCoro::Task<PatientModel> updatePatient(QString firstName, QString lastName,
                                                    QString patientId, QString userId) = 0;
    virtual QCoro::Task<> deletePatient(QString patientId, QString userId) = 0;
    virtual QCoro::Task<> notifyPatientOpened(QString patientId, QString userId) = 0;
    // Takes no patient id, unlike the opened notice, so the call itself can't say which patient
    // was closed.
    virtual QCoro::Task<> notifyPatientClosed(QString userId) = 0;
    virtual QCoro::Task<QList<MediaModel>> getMedias(QString patientId, QString userId) = 0;
    virtual QCoro::Task<MediaModel> uploadMedia(QByteArray bytes, QString fileName,
                                                QString patientId, QString userId) = 0;
    // Takes the id of a picture where uploadMedia takes a file name.
    virtual QCoro::Task<MediaModel> uploadEditedMedia(QByteArray bytes, QString mediaId,
                                                      QString patientId, QString userId) = 0;
    virtual QCoro::Task<> deleteMedia(QString mediaId, QString patientId, QString userId) = 0;
    // Not a task: a failure here is thrown straight at the caller instead of at a co_await.
    virtual QString getThumbnailUrl(const QString& mediaId, const QString& patientId,
                                    const QString& userId) = 0;
    virtual QString getPreviewUrl(const QString& mediaId, const QString& patientId,
                                  const QString& userId) = 0;
    virtual QString getRawUrl(const QString& mediaId, const QString& patientId,
                              const QString& userId) = 0;
    // The picture arrives whole in one QByteArray, so its full size is held in memory.
    virtual QCoro::Task<QByteArray> getPreview(QString mediaId, QString patientId,
                                               QString userId) = 0;
    virtual QCoro::Task<QByteArray> getRaw(QString mediaId, QString patientId, QString userId) = 0;
};

} // namespace orvanta
