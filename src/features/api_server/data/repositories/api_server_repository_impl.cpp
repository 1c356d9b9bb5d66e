/*
 * Passes each repository call on to the REST client with the same arguments and hands its result
 * back. The asynchronous methods copy the shared pointer into their coroutine, move their
 * arguments on and await the client; the URL methods are plain calls that return at once. Nothing
 * is caught, converted or cached here, so an exception from the client reaches whoever awaits the
 * task.
 */
#include "src/features/api_server/data/repositories/api_server_repository_impl.h"

#include "src/features/api_server/data/datasources/i_api_server_remote_data_source.h"

namespace orvanta {

// Each forwarding coroutine keeps the REST client alive until its call has ended, so that a
// repository dropped early does not cut a request short.

ApiServerRepositoryImpl::ApiServerRepositoryImpl(
    std::shared_ptr<IApiServerRemoteDataSource> remoteDataSource)
    : m_remoteDataSource(std::move(remoteDataSource))
{}

QCoro::Task<StatusModel> ApiServerRepositoryImpl::getStatus()
{
    // QCoro tasks start running when they are called, so the member is read before the caller can
    // drop the repository. After this line the coroutine uses only the local copy and no longer
    // touches this, a rule that the other coroutines here follow too.
    const auto remote = m_remoteDataSource;
    co_return co_await remote->getStatus();
}

QCoro::Task<StatusModel> ApiServerRepositoryImpl::getStatusWithIp(QString ip)
{
    const auto remote = m_remoteDataSource;
    // The parameter was taken by value and lives in the coroutine frame, so moving it on costs no
    // copy and leaves the caller's string alone.
    co_return co_await remote->getStatusWithIp(std::move(ip));
}

QCoro::Task<> ApiServerRepositoryImpl::initUser(QString userId)
{
    const auto remote = m_remoteDataSource;
    // There is no value to return; awaiting still matters, because it holds the local pointer
    // until the request has ended and lets a failure through.
    co_await remote->initUser(std::move(userId));
}

QCoro::Task<UserStatsModel> ApiServerRepositoryImpl::getUserStats(QString userId)
{
    const auto remote = m_remoteDataSource;
    co_return co_await remote->getUserStats(std::move(userId));
}

QCoro::Task<QList<PatientModel>> ApiServerRepositoryImpl::getPatients(QString userId)
{
    const auto remote = m_remoteDataSource;
    co_return co_await remote->getPatients(std::move(userId));
}

// Strings are taken by value because the coroutine may outlive the caller's arguments; a reference
// could dangle after the first suspension.
QCoro::Task<PatientModel> ApiServerRepositoryImpl::createPatient(QString firstName,
                                                                 QString lastName, QString userId)
{
    const auto remote = m_remoteDataSource;
    co_return co_await remote->createPatient(std::move(firstName), std::move(lastName),
                                             std::move(userId));
}

// Names come first, then the patient, then the user. All four are QStrings, so a swapped pair
// would compile without a warning.
QCoro::Task<PatientModel> ApiServerRepositoryImpl::updatePatient(QString firstName,
                                                                 QString lastName,
                                                                 QString patientId, QString userId)
{
    const auto remote = m_remoteDataSource;
    co_return co_await remote->updatePatient(std::move(firstName), std::move(lastName),
                                             std::move(patientId), std::move(userId));
}

QCoro::Task<> ApiServerRepositoryImpl::deletePatient(QString patientId, QString userId)
{
    const auto remote = m_remoteDataSource;
    co_await remote->deletePatient(std::move(patientId), std::move(userId));
}

QCoro::Task<> ApiServerRepositoryImpl::notifyPatientOpened(QString patientId, QString userId)
{
    const auto remote = m_remoteDataSource;
    co_await remote->notifyPatientOpened(std::move(patientId), std::move(userId));
}

// Takes the user alone, unlike notifyPatientOpened, so the call itself does not say which patient
// was closed.
QCoro::Task<> ApiServerRepositoryImpl::notifyPatientClosed(QString userId)
{
    const auto remote = m_remoteDataSource;
    co_await remote->notifyPatientClosed(std::move(userId));
}

QCoro::Task<QList<MediaModel>> ApiServerRepositoryImpl::getMedias(QString patientId, QString userId)
{
    const auto remote = m_remoteDataSource;
    co_return co_await remote->getMedias(std::move(patientId), std::move(userId));
}

QCoro::Task<MediaModel> ApiServerRepositoryImpl::uploadMedia(QByteArray bytes, QString fileName,
                                                             QString patientId, QString userId)
{
    const auto remote = m_remoteDataSource;
    // Moving the byte array hands over its buffer, so this layer holds no second reference to the
    // image data during the upload.
    co_return co_await remote->uploadMedia(std::move(bytes), std::move(fileName),
                                           std::move(patientId), std::move(userId));
}

// Differs from uploadMedia in its second argument, which is the id of a media instead of a file
// name. Both are QStrings, so the compiler cannot tell a mix-up.
QCoro::Task<MediaModel> ApiServerRepositoryImpl::uploadEditedMedia(QByteArray bytes,
                                                                   QString mediaId,
                                                                   QString patientId,
                                                                   QString userId)
{
    const auto remote = m_remoteDataSource;
    co_return co_await remote->uploadEditedMedia(std::move(bytes), std::move(mediaId),
                                                 std::move(patientId), std::move(userId));
}

QCoro::Task<> ApiServerRepositoryImpl::deleteMedia(QString mediaId, QString patientId,
                                                   QString userId)
{
    const auto remote = m_remoteDataSource;
    co_await remote->deleteMedia(std::move(mediaId), std::move(patientId), std::move(userId));
}

// Not a coroutine: the call ends before the caller's strings can go away, so references are enough
// here, and no local copy of the client pointer is needed.
QString ApiServerRepositoryImpl::getThumbnailUrl(const QString& mediaId, const QString& patientId,
                                                 const QString& userId)
{
    return m_remoteDataSource->getThumbnailUrl(mediaId, patientId, userId);
}

QString ApiServerRepositoryImpl::getPreviewUrl(const QString& mediaId, const QString& patientId,
                                               const QString& userId)
{
    return m_remoteDataSource->getPreviewUrl(mediaId, patientId, userId);
}

QString ApiServerRepositoryImpl::getRawUrl(const QString& mediaId, const QString& patientId,
                                           const QString& userId)
{
    return m_remoteDataSource->getRawUrl(mediaId, patientId, userId);
}

// Delivers the bytes themselves, where getPreviewUrl gives only the address for the same three
// ids. The same holds for getRaw and getRawUrl.
QCoro::Task<QByteArray> ApiServerRepositoryImpl::getPreview(QString mediaId, QString patientId,
                                                            QString userId)
{
    const auto remote = m_remoteDataSource;
    co_return co_await remote->getPreview(std::move(mediaId), std::move(patientId),
                                          std::move(userId));
}

QCoro::Task<QByteArray> ApiServerRepositoryImpl::getRaw(QString mediaId, QString patientId,
                                                        QString userId)
{
    const auto remote = m_remoteDataSource;
    co_return co_await remote->getRaw(std::move(mediaId), std::move(patientId), std::move(userId));
}

} // namespace orvanta
