/*
 * Keeps the chosen update channel in the preference store and turns it into an appcast address
 * that is sent to the update framework over a method channel. Control runs from the stored name
 * through getChannel() and feedUrl() to the "setFeedURL" call. setChannel() writes only the
 * preference, so a new choice reaches the framework when updateFeedUrl() or setup() runs
 * afterwards.
 */
#include "src/core/services/auto_updater_service.h"

#include "platform/storage/app_config.h"
#include "platform/storage/preference_store.h"
#include "src/core/di/service_locator.h"

#include <QUrl>
#include <QVariantMap>

#include <stdexcept>

namespace orvanta {

AutoUpdaterService::AutoUpdaterService()
    : AutoUpdaterService(MethodChannel(QString::fromLatin1(kChannelName)))
{}

AutoUpdaterService::AutoUpdaterService(MethodChannel channel)
    : m_channel(std::move(channel))
{}

QCoro::Task<QString> AutoUpdaterService::getChannel()
{
    const auto store = sl().get<PreferenceStore>();
    co_return store->getString(QString::fromLatin1(kUpdateChannelKey))
        .value_or(QString::fromLatin1(kStable));
}

// This is a coroutine, so both exceptions reach the caller when the task is awaited. The name is
// checked before the store is fetched, and the match is exact: "Beta" is refused.
QCoro::Task<> AutoUpdaterService::setChannel(QString channel)
{
    if (channel != QLatin1String(kStable) && channel != QLatin1String(kBeta)) {
        throw std::invalid_argument("Channel must be \"stable\" or \"beta\"");
    }
    const auto store = sl().get<PreferenceStore>();
    // The store reports a failed write through its result, which is turned into an exception below
    // so that a caller cannot miss it.
    const bool stored = co_await store->setString(QString::fromLatin1(kUpdateChannelKey), channel);
    if (!stored) {
        throw std::runtime_error("The update channel could not be stored");
    }
}

QCoro::Task<> AutoUpdaterService::updateFeedUrl()
{
    const QString channel = co_await getChannel();
    QVariantMap arguments;
    arguments.insert(QStringLiteral("feedURL"), feedUrl(channel));
    co_await m_channel.invokeMethod(QStringLiteral("setFeedURL"), arguments);
}

// The order matters: the feed is set before the first check is asked for. Each step is awaited, so
// an exception in one of them ends the sequence and the later calls are not made.
QCoro::Task<> AutoUpdaterService::setup()
{
    co_await updateFeedUrl();
    QVariantMap arguments;
    arguments.insert(QStringLiteral("interval"), kScheduledCheckIntervalSeconds);
    co_await m_channel.invokeMethod(QStringLiteral("setScheduledCheckInterval"), arguments);
    co_await m_channel.invokeMethod(QStringLiteral("checkForUpdatesInBackground"));
}

QCoro::Task<> AutoUpdaterService::checkForUpdates()
{
    co_await m_channel.invokeMethod(QStringLiteral("checkForUpdates"));
}

QString AutoUpdaterService::feedUrl(const QString& channel)
{
    const AppConfig& config = AppConfig::current();
    return feedUrl(channel, config.string(QStringLiteral("updates"), QStringLiteral("feedHost")),
                   config.string(QStringLiteral("updates"), QStringLiteral("bucket")));
}

QString AutoUpdaterService::feedUrl(const QString& channel, const QString& host,
                                    const QString& bucket)
{
    QString base = host.trimmed();
    const QString bucketName = bucket.trimmed();
    // Both parts are needed for a usable address. updateFeedUrl() does not treat the empty answer
    // specially and passes it on to the framework.
    if (base.isEmpty() || bucketName.isEmpty()) {
        return {};
    }
    if (!base.contains(QLatin1String("://"))) {
        base.prepend(QLatin1String("https://"));
    }
    // The path appended below starts with its own slash, so every trailing one is removed here,
    // not just the last.
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    // The object path travels as one path component: its slashes are percent-encoded.
    const QString objectPath =
        QStringLiteral("client/linux/") + channel + QStringLiteral("/latest/appcast.xml");
    // For "beta" the object path "client/linux/beta/latest/appcast.xml" becomes
    // "client%2Flinux%2Fbeta%2Flatest%2Fappcast.xml".
    return base + QStringLiteral("/v0/b/") +
           QString::fromLatin1(QUrl::toPercentEncoding(bucketName)) + QStringLiteral("/o/") +
           QString::fromLatin1(QUrl::toPercentEncoding(objectPath)) + QStringLiteral("?alt=media");
}

} // namespace orvanta
