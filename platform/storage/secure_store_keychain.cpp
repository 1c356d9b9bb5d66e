#include "platform/storage/secure_store_keychain.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace orvanta {

namespace {

// Starts the job and completes when it has finished, also when it finishes inside start().
QCoro::Task<> run(QKeychain::Job* job)
{
    bool finished = false;
    const QMetaObject::Connection connection =
        QObject::connect(job, &QKeychain::Job::finished, job, [&finished]() { finished = true; });
    job->start();
    if (!finished) {
        co_await qCoro(job, &QKeychain::Job::finished);
    }
    QObject::disconnect(connection);
}

void prepare(QKeychain::Job& job, const QString& key)
{
    job.setAutoDelete(false);
    // Never a plain-file store when the keychain is missing.
    job.setInsecureFallback(false);
    job.setKey(key);
}

QString describe(const QKeychain::Job& job, const char* operation, const QString& key)
{
    return QStringLiteral("Secure credential store: %1 of \"%2\" failed: %3")
        .arg(QString::fromLatin1(operation), key, job.errorString());
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString serviceName)
    : m_serviceName(std::move(serviceName))
{}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_serviceName);
    prepare(*job, key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        throw SecureStoreException(describe(*job, "read", key).toStdString());
    }
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_serviceName);
    prepare(*job, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) {
        throw SecureStoreException(describe(*job, "write", key).toStdString());
    }
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_serviceName);
    prepare(*job, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw SecureStoreException(describe(*job, "delete", key).toStdString());
    }
}

} // namespace orvanta
