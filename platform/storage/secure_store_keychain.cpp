/*
 * Runs each keychain operation as one QtKeychain job: prepare it, start it, wait for its finished
 * signal or the timeout, then turn the job's error into a result or an exception. The unique_ptr
 * in the coroutine owns the job while it waits; after a timeout the job owns itself. Once the wait
 * is over the operations use only their own locals, not the store's members, so the store may be
 * gone by then.
 */
#include "platform/storage/secure_store_keychain.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <memory>

namespace orvanta {

namespace {

// Starts the job and completes when it has finished, also when it finishes inside start(), or
// when timeoutMs have passed without an answer (a keychain waiting for a prompt that nobody can
// answer). Answers whether the job finished.
QCoro::Task<bool> run(QKeychain::Job* job, int timeoutMs)
{
    bool finished = false;
    const QMetaObject::Connection connection =
        QObject::connect(job, &QKeychain::Job::finished, job, [&finished]() { finished = true; });
    job->start();
    // Waiting for a signal that was already emitted would last until the timeout.
    if (!finished) {
        // The lambda was connected first, so it has set the flag by the time the signal resumes
        // this coroutine.
        co_await qCoro(job, &QKeychain::Job::finished, std::chrono::milliseconds(timeoutMs));
    }
    // The lambda points into this frame; a job finishing after the timeout would write to a
    // variable that no longer exists.
    QObject::disconnect(connection);
    co_return finished;
}

// The job of an operation that gave up waiting lives on until the keychain answers.
template <typename Job> void abandon(std::unique_ptr<Job> job)
{
    // The job now deletes itself once finished, so the pointer must let go of it.
    job->setAutoDelete(true);
    (void)job.release();
}

void prepare(QKeychain::Job& job, const QString& key)
{
    // QtKeychain jobs delete themselves after finishing by default; here the caller still has to
    // read the error and text, and its unique_ptr does the deleting.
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

SecureStoreException timedOut(int timeoutMs)
{
    // 15000 ms shows as 15, 1500 ms as 1.5.
    return SecureStoreException(
        QStringLiteral("Le trousseau de clés du système n'a pas répondu en %1 s. Il attend "
                       "peut-être d'être déverrouillé : ouvrez votre session de bureau ou "
                       "déverrouillez le trousseau, puis réessayez.")
            .arg(timeoutMs / 1000.0)
            .toStdString());
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString serviceName, int timeoutMs)
    : m_serviceName(std::move(serviceName))
    , m_timeoutMs(timeoutMs)
{}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_serviceName);
    prepare(*job, key);
    const int timeoutMs = m_timeoutMs;
    const bool answered = co_await run(job.get(), timeoutMs);
    if (!answered) {
        abandon(std::move(job));
        throw timedOut(timeoutMs);
    }
    // A missing entry is an answer, not a failure, so it is sorted out before the general error
    // check.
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
    const int timeoutMs = m_timeoutMs;
    const bool answered = co_await run(job.get(), timeoutMs);
    if (!answered) {
        abandon(std::move(job));
        throw timedOut(timeoutMs);
    }
    if (job->error() != QKeychain::NoError) {
        throw SecureStoreException(describe(*job, "write", key).toStdString());
    }
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_serviceName);
    prepare(*job, key);
    const int timeoutMs = m_timeoutMs;
    const bool answered = co_await run(job.get(), timeoutMs);
    if (!answered) {
        abandon(std::move(job));
        throw timedOut(timeoutMs);
    }
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw SecureStoreException(describe(*job, "delete", key).toStdString());
    }
}

} // namespace orvanta
