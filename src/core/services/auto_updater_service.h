#pragma once

#include "engine/binary_messenger.h"

#include <QCoroTask>
#include <QString>

namespace orvanta {

// Drives the update framework over its channel: the feed of the chosen update channel, the
// scheduled check and the checks asked for by the user.
class AutoUpdaterService {
public:
    static constexpr const char* kChannelName = "orvanta/auto_updater";
    static constexpr const char* kUpdateChannelKey = "update_channel";
    static constexpr const char* kStable = "stable";
    static constexpr const char* kBeta = "beta";
    static constexpr qint64 kScheduledCheckIntervalSeconds = 3600;

    AutoUpdaterService();
    explicit AutoUpdaterService(MethodChannel channel);
    virtual ~AutoUpdaterService() = default;

    // The stored update channel as stored, or "stable" when none is stored.
    QCoro::Task<QString> getChannel();
    // Stores "stable" or "beta"; anything else fails with std::invalid_argument and stores
    // nothing. Leaves the framework's feed as it is (see updateFeedUrl).
    QCoro::Task<> setChannel(QString channel);
    // Points the framework at the stored channel's feed.
    QCoro::Task<> updateFeedUrl();
    // Feed, a check every hour from now on, and a first check in the background.
    virtual QCoro::Task<> setup();
    // A check in the foreground: the framework shows its own windows.
    QCoro::Task<> checkForUpdates();

    // The appcast's address for a channel, from the configured storage host and bucket; empty
    // when either is not configured (every check then fails at once and nothing is sent).
    static QString feedUrl(const QString& channel);
    // A host without a scheme is reached over https.
    static QString feedUrl(const QString& channel, const QString& host, const QString& bucket);

private:
    MethodChannel m_channel;
};

} // namespace orvanta
