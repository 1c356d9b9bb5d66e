#pragma once

#include "engine/method_call.h"
#include "linux/runner/auto_updater/appcast.h"
#include "linux/runner/auto_updater/update_windows.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QTimer;

namespace orvanta {

class WakeUp;

class PluginRegistrar;

// What one check of the feed found.
struct UpdateCheckResult {
    enum class Outcome { UpdateAvailable, NoUpdate, Failed };

    Outcome outcome = Outcome::Failed;
    QString currentVersion;
    std::optional<AppcastItem> update;
    QUrl downloadUrl; // http(s) only; empty when the update has none
    QString reason;   // French, as the failure window shows it
    QString detail;   // technical, for the log

    bool operator==(const UpdateCheckResult&) const = default;
};

// The update framework over "orvanta/auto_updater":
//   "setFeedURL" {"feedURL": text}          the appcast's address (empty: none configured)
//   "setScheduledCheckInterval" {"interval": whole seconds}  checks in the background from then on
//   "checkForUpdates"                       a check with a window for every outcome
//   "checkForUpdatesInBackground"           a check with a window only when an update is found
// Checks answer at once; the outcome shows in the framework's own windows. The feed is fetched
// with a manager of its own (no proxy, no redirects, http(s) only, one deadline per request).
// A found update is offered as a link to open in the browser: nothing is downloaded or run here.
class AutoUpdaterPlugin : public QObject, public MethodCallDelegate {
    Q_OBJECT
public:
    static constexpr const char* kChannel = "orvanta/auto_updater";
    static constexpr qint64 kMaxScheduledCheckIntervalSeconds = 2147483; // what a QTimer holds

    struct Options {
        int requestTimeoutMs = 10000;
        // Length of one "second" of the schedule; tests shorten it.
        int scheduleMsPerSecond = 1000;
        // Compared with an item's minimum system version; empty means the kernel's version.
        QString systemVersion;
    };

    enum class CheckMode { Foreground, Background };

    AutoUpdaterPlugin();
    explicit AutoUpdaterPlugin(Options options, QObject* parent = nullptr);
    ~AutoUpdaterPlugin() override;

    // Serves the channel for the executable's registrant and makes the running application's
    // version ("name+build") the one checks compare with.
    static void registerWithRegistrar(PluginRegistrar* registrar);

    void handleMethodCall(const MethodCall& call, const MethodResult& result) override;

    void setFeedUrl(const QString& feedUrl) { m_feedUrl = feedUrl; }
    const QString& feedUrl() const { return m_feedUrl; }

    // False (and nothing changes) unless 1 <= seconds <= kMaxScheduledCheckIntervalSeconds.
    bool setScheduledCheckInterval(qint64 seconds);
    qint64 scheduledCheckIntervalSeconds() const { return m_scheduledCheckIntervalSeconds; }

    // Starts a check that nobody awaits.
    void startCheck(CheckMode mode);

    // One check: fetches the feed, compares, opens the window the mode calls for and answers
    // the outcome. Never throws. A check asked for while one runs joins it; a foreground ask
    // makes the running check show every outcome.
    QCoro::Task<UpdateCheckResult> check(CheckMode mode);
    bool isChecking() const { return m_checking; }
    int completedChecks() const { return m_completedChecks; }

    UpdateAvailableDialog* updateWindow() const { return m_updateWindow; }

Q_SIGNALS:
    void checkFinished(const orvanta::UpdateCheckResult& result);

private:
    QCoro::Task<UpdateCheckResult> fetchAndCompare();
    // Waits until `wake` is woken, which the destructor also does; false when the plugin went
    // (it must not be touched then).
    QCoro::Task<bool> waitUnlessGone(WakeUp& wake);
    void present(const UpdateCheckResult& result, bool showEveryOutcome);

    Options m_options;
    QNetworkAccessManager* m_network = nullptr;
    QTimer* m_scheduleTimer = nullptr;
    QString m_feedUrl;
    qint64 m_scheduledCheckIntervalSeconds = 0;
    bool m_checking = false;
    bool m_showEveryOutcome = false;
    int m_completedChecks = 0;
    QPointer<UpdateAvailableDialog> m_updateWindow;
    // Set when the plugin goes: a check then ends at once, as interrupted, without touching it.
    std::shared_ptr<bool> m_gone = std::make_shared<bool>(false);
    // The waits of the checks in flight, woken by the destructor.
    std::vector<WakeUp*> m_waits;
};

} // namespace orvanta
