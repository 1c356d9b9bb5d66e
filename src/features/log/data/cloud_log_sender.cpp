/*
 * Turns a log entry into a cloud document that carries the user, machine and application version
 * beside the message. send starts sendNow without waiting for it; sendNow checks isExcluded, then
 * looks for a signed-in user, and answers false at the first check that fails, before a field is
 * built. The expiry time comes from the injected clock, while the timestamp is left to the server.
 */
#include "src/features/log/data/cloud_log_sender.h"

#include "platform/async/fire_and_forget.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_firestore.h"
#include "platform/http/http_exception.h"
#include "src/core/services/package_info.h"

#include <QSysInfo>

namespace orvanta {

namespace {

// An exception_ptr cannot be inspected directly, so the error is rethrown and caught by type. Null
// is tested first because rethrowing a null pointer is undefined behaviour.
bool isHttpTimeout(std::exception_ptr error)
{
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const HttpException& httpError) {
        return httpError.isTimeout();
    } catch (...) {
        return false;
    }
}

// Stores a null value for an empty text, so that an entry without a stack trace differs from one
// whose trace has content.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(text);
}

// Adapts the Task<bool> of sendNow to the plain task that send hands to fireAndForget. Taking the
// task by value lets this coroutine's frame own it until it has finished.
QCoro::Task<> dropResult(QCoro::Task<bool> task)
{
    co_await std::move(task);
}

} // namespace

CloudLogSender::CloudLogSender(std::shared_ptr<Clock> clock)
    : m_clock(clock ? std::move(clock) : Clock::system())
{}

bool CloudLogSender::isExcluded(const QString& message, std::exception_ptr error)
{
    if (isHttpTimeout(error)) {
        return true;
    }
    if (message.contains(QLatin1String("An error occurred discovering the server IP address"))) {
        return true;
    }
    return error &&
           describeException(error).contains(QLatin1String("Server IP could not be found"));
}

void CloudLogSender::send(const QString& level, const QString& message, std::exception_ptr error,
                          const QString& stackTrace)
{
    try {
        fireAndForget(dropResult(sendNow(level, message, error, stackTrace)));
    } catch (...) {
        // Logging must never fail its caller.
    }
}

// The parameters are taken by value because the coroutine can outlive the call: send receives
// references that may be gone once addDocument suspends, while the copies live in the coroutine
// frame.
QCoro::Task<bool> CloudLogSender::sendNow(QString level, QString message, std::exception_ptr error,
                                          QString stackTrace)
{
    try {
        if (isExcluded(message, error)) {
            co_return false;
        }
        const std::optional<CloudUser> user = CloudAuth::instance()->currentUser();
        if (!user) {
            co_return false;
        }
        const PackageInfo package = PackageInfo::current();
        QVariantMap fields;
        fields.insert(QStringLiteral("level"), level);
        fields.insert(QStringLiteral("message"), message);
        fields.insert(QStringLiteral("error"),
                      error ? QVariant(describeException(error)) : QVariant::fromValue(nullptr));
        fields.insert(QStringLiteral("stack"), textOrNull(stackTrace));
        fields.insert(QStringLiteral("uid"), user->uid);
        fields.insert(QStringLiteral("email"),
                      user->email ? QVariant(*user->email) : QVariant::fromValue(nullptr));
        fields.insert(QStringLiteral("hostname"), QSysInfo::machineHostName());
        fields.insert(QStringLiteral("platform"), QStringLiteral("linux"));
        fields.insert(QStringLiteral("osVersion"), QSysInfo::prettyProductName());
        fields.insert(QStringLiteral("appVersion"),
                      package.version + QLatin1Char('+') + package.buildNumber);
        fields.insert(QStringLiteral("ts"), CloudFirestore::serverTimestamp());
        // expireAfterSeconds is 64 bits wide, so 5,184,000 * 1000 gives 5,184,000,000 ms, which
        // would not fit a 32-bit int.
        fields.insert(
            QStringLiteral("expireAt"),
            QDateTime::fromMSecsSinceEpoch(m_clock->nowMs() + expireAfterSeconds * 1000, Qt::UTC));
        co_await CloudFirestore::instance()->addDocument(QString::fromLatin1(collection), fields);
        co_return true;
    } catch (...) {
        // Not initialised, no network, permission refused: dropped, neither logged nor retried.
    }
    co_return false;
}

} // namespace orvanta
