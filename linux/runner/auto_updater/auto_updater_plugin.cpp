/*
 * Runs the update checks behind the "orvanta/auto_updater" channel. Method calls and the schedule
 * timer reach startCheck(), which launches check() without awaiting it; check() has
 * fetchAndCompare() read the feed, shows the outcome through present() and then emits
 * checkFinished. At most one check runs per plugin: a later caller waits for that signal and gets
 * the same result. These coroutines can outlive the plugin, so after a wait they look at the
 * shared m_gone flag or a QPointer before using a member. The feed address has to be set before a
 * check can succeed.
 */
#include "linux/runner/auto_updater/auto_updater_plugin.h"

#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"
#include "linux/runner/auto_updater/update_windows.h"
#include "linux/runner/auto_updater/version_comparator.h"
#include "platform/async/wake_up.h"

#include <QCoreApplication>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QTimer>

#include <exception>
#include <limits>
#include <memory>

namespace orvanta {

namespace {
// Needs a host as well as the scheme, so a relative address such as "appcast.xml" is refused, as
// are "file:" addresses.
bool isHttp(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The reason is what the failure window shows and the detail is what check() logs, so text meant
// for the user belongs in the first.
UpdateCheckResult failure(const QString& currentVersion, QString reason, QString detail)
{
    UpdateCheckResult result;
    result.outcome = UpdateCheckResult::Outcome::Failed;
    result.currentVersion = currentVersion;
    result.reason = std::move(reason);
    result.detail = std::move(detail);
    return result;
}

// Starts a task nobody awaits; its failure ends in the log (the runner has no guarded zone).
void runDetached(QCoro::Task<> task)
{
    // The task is passed as a parameter and not captured: a parameter is moved into the
    // coroutine's own frame, while captures would die with this temporary lambda at the end of the
    // statement. Exceptions have to be caught inside, because the returned task is dropped and
    // nobody would see them.
    [](QCoro::Task<> inner) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (const std::exception& error) {
            qWarning().noquote() << "Update check failed:" << error.what();
        } catch (...) {
            qWarning("Update check failed with an unknown error");
        }
    }(std::move(task));
}

// The outcome of a check whose plugin went away before it ended.
UpdateCheckResult interrupted()
{
    return failure(QCoreApplication::applicationVersion(),
                   QStringLiteral("La vérification a été interrompue."),
                   QStringLiteral("The update framework went away during the check"));
}

// Takes a QPointer by value, so the coroutine's frame holds its own guarded pointer and a plugin
// that is already gone makes this a no-op.
QCoro::Task<> checkIgnoringResult(QPointer<AutoUpdaterPlugin> plugin,
                                  AutoUpdaterPlugin::CheckMode mode)
{
    if (plugin) {
        co_await plugin->check(mode);
    }
}
} // namespace

AutoUpdaterPlugin::AutoUpdaterPlugin()
    : AutoUpdaterPlugin(Options{})
{}

AutoUpdaterPlugin::AutoUpdaterPlugin(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_network(new QNetworkAccessManager(this))
    , m_scheduleTimer(new QTimer(this))
{
    // The kernel's version usually carries a suffix, as in "6.8.0-45-generic";
    // VersionComparator::compareLeadingNumbers reads that as 6, 8, 0.
    if (m_options.systemVersion.isEmpty()) {
        m_options.systemVersion = QSysInfo::kernelVersion();
    }
    m_network->setProxy(QNetworkProxy::NoProxy);
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // The timer repeats but stays idle until setScheduledCheckInterval() starts it.
    m_scheduleTimer->setSingleShot(false);
    connect(m_scheduleTimer, &QTimer::timeout, this,
            [this]() { startCheck(CheckMode::Background); });
}

AutoUpdaterPlugin::~AutoUpdaterPlugin()
{
    // A check in flight ends now, as interrupted: its reply goes with this plugin, and at the
    // end of the program no event loop would run again to wake it.
    *m_gone = true;
    // The list is taken out of the member first, so the loop walks a vector no other code can
    // change. The flag must be set before the first wake: a woken waitUnlessGone() reads it to
    // learn that it may not touch m_waits.
    const std::vector<WakeUp*> waits = std::exchange(m_waits, {});
    for (WakeUp* wait : waits) {
        wait->wake();
    }
}

void AutoUpdaterPlugin::registerWithRegistrar(PluginRegistrar* registrar)
{
    // Both parts are string literals joined by the preprocessor, for example "1.4.3+37". Checks
    // read the application version afresh each time, so it has to be set before the first one.
    QCoreApplication::setApplicationVersion(
        QStringLiteral(ORVANTA_VERSION_NAME "+" ORVANTA_BUILD_NUMBER));
    MethodChannel channel(QString::fromLatin1(kChannel), registrar->messenger());
    registrar->addMethodCallDelegate(std::make_shared<AutoUpdaterPlugin>(), channel);
}

void AutoUpdaterPlugin::handleMethodCall(const MethodCall& call, const MethodResult& result)
{
    // Arguments that are not a map become an empty one, so a missing value fails the type tests
    // below and is answered with bad_args.
    const QVariantMap arguments = call.arguments.toMap();
    if (call.method == QLatin1String("setFeedURL")) {
        const QVariant feedUrl = arguments.value(QStringLiteral("feedURL"));
        if (feedUrl.typeId() != QMetaType::QString) {
            result.error(QStringLiteral("bad_args"), QStringLiteral("Expected feedURL as text"));
            return;
        }
        // An empty text is accepted here and clears the feed; the next check then fails as not
        // configured.
        setFeedUrl(feedUrl.toString());
        result.success();
    } else if (call.method == QLatin1String("setScheduledCheckInterval")) {
        const QVariant interval = arguments.value(QStringLiteral("interval"));
        // The type must be exactly a 64-bit integer. Text such as "3600" or a double is refused
        // and not converted, and the range is left to setScheduledCheckInterval().
        if (interval.typeId() != QMetaType::LongLong ||
            !setScheduledCheckInterval(interval.toLongLong())) {
            result.error(QStringLiteral("bad_args"),
                         QStringLiteral("Expected interval as whole seconds from 1 to %1")
                             .arg(kMaxScheduledCheckIntervalSeconds));
            return;
        }
        result.success();
    } else if (call.method == QLatin1String("checkForUpdates")) {
        // The call is answered as soon as the check has been started, so success here says nothing
        // about its outcome.
        startCheck(CheckMode::Foreground);
        result.success();
    } else if (call.method == QLatin1String("checkForUpdatesInBackground")) {
        startCheck(CheckMode::Background);
        result.success();
    } else {
        result.notImplemented();
    }
}

bool AutoUpdaterPlugin::setScheduledCheckInterval(qint64 seconds)
{
    if (seconds < 1 || seconds > kMaxScheduledCheckIntervalSeconds) {
        return false;
    }
    // The bound above keeps the default product within an int: 2147483 * 1000 = 2147483000, under
    // 2147483647. With a larger scheduleMsPerSecond the product can exceed it, so it is computed
    // in 64 bits and tested again before the cast.
    const qint64 intervalMs = seconds * m_options.scheduleMsPerSecond;
    if (intervalMs > std::numeric_limits<int>::max()) {
        return false;
    }
    m_scheduledCheckIntervalSeconds = seconds;
    // Starting a running timer restarts it, so the next background check comes one full new
    // interval from now, not at once.
    m_scheduleTimer->start(static_cast<int>(intervalMs));
    return true;
}

void AutoUpdaterPlugin::startCheck(CheckMode mode)
{
    runDetached(checkIgnoringResult(QPointer<AutoUpdaterPlugin>(this), mode));
}

QCoro::Task<UpdateCheckResult> AutoUpdaterPlugin::check(CheckMode mode)
{
    QPointer<AutoUpdaterPlugin> self(this);
    if (m_checking) {
        if (mode == CheckMode::Foreground) {
            // The flag is only raised here: a background check that joins must not silence a
            // running foreground one.
            m_showEveryOutcome = true;
        }
        UpdateCheckResult joined;
        WakeUp wake;
        // The queued connection runs the lambda from the event loop, after the running check has
        // finished emitting. It writes to locals of this coroutine's frame, which stay alive while
        // the coroutine is suspended below.
        connect(
            this, &AutoUpdaterPlugin::checkFinished, wake.context(),
            [&joined, &wake](const UpdateCheckResult& result) {
                joined = result;
                wake.wake();
            },
            Qt::QueuedConnection);
        QCoro::Task<bool> waiting = waitUnlessGone(wake);
        if (!co_await std::move(waiting)) {
            co_return interrupted();
        }
        co_return joined;
    }
    // Nothing is awaited between the test of m_checking and this line, so two calls on the same
    // thread cannot both start a fetch.
    m_checking = true;
    m_showEveryOutcome = mode == CheckMode::Foreground;
    // A copy of the pointer keeps the flag readable after the plugin and its m_gone member are
    // destroyed.
    const std::shared_ptr<bool> gone = m_gone;
    UpdateCheckResult result;
    try {
        result = co_await fetchAndCompare();
    } catch (const std::exception& error) {
        result = failure(QCoreApplication::applicationVersion(),
                         QStringLiteral("Une erreur inattendue s'est produite."),
                         QString::fromUtf8(error.what()));
    }
    // A plugin that is going may be inside its destructor.
    if (*gone || !self) {
        // Leaves without resetting m_checking, opening a window or emitting, since each of those
        // would touch the plugin.
        co_return result;
    }
    // Cleared before the signal, so a slot that asks for another check starts a new one instead of
    // waiting for a signal already being sent.
    m_checking = false;
    ++m_completedChecks;
    if (result.outcome == UpdateCheckResult::Outcome::Failed) {
        qWarning().noquote() << "Update check failed:" << result.detail;
    }
    // Reads the member and not the mode argument, because a foreground caller may have joined
    // while the feed was being fetched.
    present(result, m_showEveryOutcome);
    Q_EMIT checkFinished(result);
    co_return result;
}

QCoro::Task<bool> AutoUpdaterPlugin::waitUnlessGone(WakeUp& wake)
{
    const std::shared_ptr<bool> gone = m_gone;
    // The address of the caller's WakeUp is stored, so that object must live until this wait ends.
    // The entry is removed after a normal wake; otherwise the destructor would later wake a dead
    // object.
    m_waits.push_back(&wake);
    co_await wake;
    if (*gone) {
        co_return false;
    }
    std::erase(m_waits, &wake);
    co_return true;
}

QCoro::Task<UpdateCheckResult> AutoUpdaterPlugin::fetchAndCompare()
{
    QPointer<AutoUpdaterPlugin> self(this);
    // Both versions are copied into locals, so the comparison after the wait uses the values the
    // check began with.
    const QString currentVersion = QCoreApplication::applicationVersion();
    const QString systemVersion = m_options.systemVersion;
    if (m_feedUrl.isEmpty()) {
        co_return failure(
            currentVersion,
            QStringLiteral("L'adresse du flux des mises à jour n'est pas configurée."),
            QStringLiteral("No update feed is configured"));
    }
    // Strict parsing leaves a malformed address invalid instead of mending it, and isHttp() then
    // refuses it.
    const QUrl feedUrl(m_feedUrl, QUrl::StrictMode);
    if (!isHttp(feedUrl)) {
        co_return failure(currentVersion,
                          QStringLiteral("L'adresse du flux des mises à jour n'est pas valide."),
                          QStringLiteral("Refused feed address %1: only http and https are used")
                              .arg(feedUrl.toDisplayString()));
    }
    // VersionComparator::isNewer answers false when either side is unreadable, so a bad version of
    // our own could pass for being up to date. It is reported as a failure before any request is
    // sent.
    if (!AppVersion::parse(currentVersion)) {
        co_return failure(
            currentVersion, QStringLiteral("La version de l'application est illisible."),
            QStringLiteral("Unreadable application version \"%1\"").arg(currentVersion));
    }

    QNetworkRequest request(feedUrl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Orvanta/%1").arg(currentVersion));
    request.setRawHeader("Accept", "application/rss+xml, application/xml, text/xml");
    QPointer<QNetworkReply> reply = m_network->get(request);

    // One deadline for the whole exchange, connection included.
    auto timedOut = std::make_shared<bool>(false);
    // The timer is a child of the reply and is deleted with it, so it cannot fire for a reply that
    // no longer exists.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply.data(), [reply, timedOut]() {
        *timedOut = true;
        if (reply) {
            // Aborting makes the reply emit finished, which wakes the wait below; the flag set
            // just before tells this abort apart from a network error.
            reply->abort();
        }
    });
    deadline->start(m_options.requestTimeoutMs);

    // A reply that has already finished will not emit the signal again, so waiting for it would
    // last until the plugin goes.
    if (!reply->isFinished()) {
        WakeUp wake;
        connect(
            reply.data(), &QNetworkReply::finished, wake.context(), [&wake]() { wake.wake(); },
            Qt::QueuedConnection);
        QCoro::Task<bool> waiting = waitUnlessGone(wake);
        if (!co_await std::move(waiting)) {
            co_return interrupted();
        }
    }
    if (!self || !reply) {
        co_return interrupted();
    }
    // Deletion happens once control returns to the event loop. The reply is still read below,
    // which holds as long as no co_await is added after this line.
    reply->deleteLater();
    deadline->stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Tested before the status, because the headers may have arrived with, say, 200 while the body
    // was still pending at the deadline.
    if (*timedOut) {
        co_return failure(
            currentVersion, QStringLiteral("Le serveur des mises à jour n'a pas répondu à temps."),
            QStringLiteral("No answer from %1 within %2 ms")
                .arg(feedUrl.toDisplayString(), QString::number(m_options.requestTimeoutMs)));
    }
    // Without a status no HTTP answer came at all, as when the host is unknown or the connection
    // is refused.
    if (!status.isValid()) {
        co_return failure(currentVersion,
                          QStringLiteral("Le serveur des mises à jour est injoignable."),
                          QStringLiteral("Could not reach %1: %2")
                              .arg(feedUrl.toDisplayString(), reply->errorString()));
    }
    const int statusCode = status.toInt();
    // Redirects are not followed, so a 302 ends here as a failure. This goes before the error test
    // because Qt also reports a 404 as a reply error, and the code is the more useful message.
    if (statusCode < 200 || statusCode > 299) {
        co_return failure(currentVersion,
                          QStringLiteral("Le serveur des mises à jour a répondu avec le code %1.")
                              .arg(statusCode),
                          QStringLiteral("The feed %1 answered with status %2")
                              .arg(feedUrl.toDisplayString(), QString::number(statusCode)));
    }
    // Reached with a 2xx status, for instance when the connection breaks while the body is being
    // read.
    if (reply->error() != QNetworkReply::NoError) {
        co_return failure(currentVersion,
                          QStringLiteral("Le serveur des mises à jour est injoignable."),
                          QStringLiteral("Reading the feed %1 failed: %2")
                              .arg(feedUrl.toDisplayString(), reply->errorString()));
    }

    Appcast appcast;
    try {
        // Only parse failures are turned into a result here; another standard exception travels on
        // to the handler in check().
        appcast = Appcast::parse(reply->readAll());
    } catch (const AppcastParseException& error) {
        co_return failure(currentVersion, QStringLiteral("Le flux des mises à jour est illisible."),
                          QString::fromUtf8(error.what()));
    }

    UpdateCheckResult result;
    result.currentVersion = currentVersion;
    result.update = appcast.bestUpdate(currentVersion, systemVersion);
    if (result.update) {
        result.outcome = UpdateCheckResult::Outcome::UpdateAvailable;
        // The address may come back empty; the update is still reported, and its window then has
        // no download button.
        result.downloadUrl = resolveDownloadUrl(*result.update, feedUrl);
    } else {
        result.outcome = UpdateCheckResult::Outcome::NoUpdate;
    }
    co_return result;
}

void AutoUpdaterPlugin::present(const UpdateCheckResult& result, bool showEveryOutcome)
{
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::UpdateAvailable: {
        const QString version = result.update->comparableVersion();
        // Repeated checks that find the same version bring the open window forward instead of
        // stacking a second one. The QPointer turns null once the window has deleted itself, hence
        // the first test.
        if (m_updateWindow && m_updateWindow->isVisible() && m_updateWindow->version() == version) {
            m_updateWindow->raise();
            m_updateWindow->activateWindow();
            return;
        }
        if (m_updateWindow) {
            // A window for another version is closed before its replacement opens, so one update
            // window remains.
            m_updateWindow->close();
        }
        m_updateWindow = UpdateWindows::openUpdateAvailable(*result.update, result.currentVersion,
                                                            result.downloadUrl);
        return;
    }
    case UpdateCheckResult::Outcome::NoUpdate:
        if (showEveryOutcome) {
            UpdateWindows::openNoUpdate(result.currentVersion);
        }
        return;
    case UpdateCheckResult::Outcome::Failed:
        // A background failure opens no window; its detail has already been logged by check().
        if (showEveryOutcome) {
            UpdateWindows::openCheckFailed(result.reason);
        }
        return;
    }
}

} // namespace orvanta
