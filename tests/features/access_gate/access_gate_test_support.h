/*
 * Plays the two servers that the access gate depends on, without a network. A test sets the
 * statistics or a failure on the fake repository, lets the code under test ask for them, and then
 * reads which user ids were requested. The cloud side is a function that builds the answer as JSON
 * bytes, with the fields of the outcome open to change.
 */
#pragma once

#include "src/features/api_server/domain/repositories/i_api_server_repository.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <stdexcept>

namespace orvanta::testing {

// A practice server as the access gate sees it: the user's statistics, or a scripted failure.
// Every other operation fails the test loudly.
class FakePracticeRepository : public IApiServerRepository {
public:
    // Read anew at each request, so a test can change it between two calls.
    UserStatsModel stats = defaultStats();
    // Thrown by getUserStats when set.
    std::function<void()> failure;
    // One entry per call in call order, including calls that ended in the scripted failure.
    QStringList statsRequests;

    static UserStatsModel defaultStats()
    {
        // The platform, version and channel have blanks or a line break at their ends, so a test
        // can tell whether the reader trims them: "beta\n" should then come out as "beta".
        UserStatsModel model;
        model.patientsCount = 12;
        model.photosCount = 340;
        model.serverPlatform = QStringLiteral("  linux ");
        model.serverOsVersion = QStringLiteral("Debian 12");
        model.serverHostname = QStringLiteral("cabinet-srv");
        model.serverVersion = QStringLiteral(" 3.2.0+41 ");
        model.serverChannel = QStringLiteral("beta\n");
        return model;
    }

    QCoro::Task<UserStatsModel> getUserStats(QString userId) override
    {
        // Recorded before the failure runs, so a failed request counts as well.
        statsRequests.append(userId);
        if (failure) {
            // Runs inside the coroutine, so what it throws reaches the caller on awaiting the
            // task. A function that returns without throwing lets the normal answer follow.
            failure();
        }
        // A copy: QCoro moves from what it is given.
        UserStatsModel answer = stats;
        co_return answer;
    }

    // This override and the ones below are plain functions, not coroutines: the exception leaves
    // at the call itself, before there is a task to await.
    QCoro::Task<StatusModel> getStatus() override { unexpected(); }
    QCoro::Task<StatusModel> getStatusWithIp(QString) override { unexpected(); }
    QCoro::Task<> initUser(QString) override { unexpected(); }
    QCoro::Task<QList<PatientModel>> getPatients(QString) override { unexpected(); }
    QCoro::Task<PatientModel> createPatient(QString, QString, QString) override { unexpected(); }
    QCoro::Task<PatientModel> updatePatient(QString, QString, QString, QString) override
    {
        unexpected();
    }
    QCoro::Task<> deletePatient(QString, QString) override { unexpected(); }
    QCoro::Task<> notifyPatientOpened(QString, QString) override { unexpected(); }
    QCoro::Task<> notifyPatientClosed(QString) override { unexpected(); }
    QCoro::Task<QList<MediaModel>> getMedias(QString, QString) override { unexpected(); }
    QCoro::Task<MediaModel> uploadMedia(QByteArray, QString, QString, QString) override
    {
        unexpected();
    }
    QCoro::Task<MediaModel> uploadEditedMedia(QByteArray, QString, QString, QString) override
    {
        unexpected();
    }
    QCoro::Task<> deleteMedia(QString, QString, QString) override { unexpected(); }
    QString getThumbnailUrl(const QString&, const QString&, const QString&) override
    {
        unexpected();
    }
    QString getPreviewUrl(const QString&, const QString&, const QString&) override { unexpected(); }
    QString getRawUrl(const QString&, const QString&, const QString&) override { unexpected(); }
    QCoro::Task<QByteArray> getPreview(QString, QString, QString) override { unexpected(); }
    QCoro::Task<QByteArray> getRaw(QString, QString, QString) override { unexpected(); }

private:
    // Marked noreturn so that the overrides need no return value after calling it.
    [[noreturn]] static void unexpected()
    {
        throw std::logic_error("The access gate called an unexpected practice server operation");
    }
};

// The cloud's answer to resolveAccessGate.
inline QByteArray cloudAnswer(const QString& severity, const QString& title = QStringLiteral("T"),
                              const QString& message = QStringLiteral("M"),
                              const QVariant& actionUrl = QVariant::fromValue(nullptr),
                              const QVariant& snoozeHours = 24)
{
    // The link and the snooze hours are QVariants, so a test can send null or a wrong type. The
    // default link becomes a JSON null: the key is there, without a value.
    QVariantMap outcome;
    outcome.insert(QStringLiteral("severity"), severity);
    outcome.insert(QStringLiteral("displayTitle"), title);
    outcome.insert(QStringLiteral("displayMessage"), message);
    outcome.insert(QStringLiteral("warningSnoozeHours"), snoozeHours);
    outcome.insert(QStringLiteral("actionUrl"), actionUrl);
    QVariantMap answer;
    answer.insert(QStringLiteral("success"), true);
    answer.insert(QStringLiteral("outcome"), outcome);
    // A fixed time keeps the bytes the same for the same arguments.
    answer.insert(QStringLiteral("timestamp"), QStringLiteral("2024-05-02T08:15:00.000Z"));
    return QJsonDocument(QJsonObject::fromVariantMap(answer)).toJson(QJsonDocument::Compact);
}

} // namespace orvanta::testing
