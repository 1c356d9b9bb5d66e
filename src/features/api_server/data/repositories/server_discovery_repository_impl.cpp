/*
 * Finds a server on the local network. A run first probes the addresses remembered from earlier
 * sweeps, all at once, and if none answers it sweeps the neighbours of each private IPv4 address
 * of this machine in batches, then remembers the address found. Probes share their counters and
 * result through a state object held by shared_ptr, which lets a cancelled probe end after its run
 * has returned. That state has no lock, so the probes of a run must resume on one thread. Failures
 * of storage, network listing or probing count as "nothing found" and do not reach the caller.
 */
#include "src/features/api_server/data/repositories/server_discovery_repository_impl.h"

#include "platform/async/fire_and_forget.h"
#include "platform/http/http_types.h"
#include "platform/storage/preference_store.h"
#include "src/core/di/service_locator.h"
#include "src/features/api_server/data/datasources/network_interface_lister.h"
#include "src/features/api_server/data/datasources/server_prober.h"
#include "src/features/api_server/data/utils/async_wakeup.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTimer>

#include <chrono>
#include <vector>

namespace orvanta {

namespace {

// Reason handed to the tokens of the other probes once one has answered.
const QString kServerFound = QStringLiteral("Server found");

// The callback may be empty, which means that nobody is watching the run.
void report(const DiscoveryProgressCallback& onProgress, int done, int total)
{
    if (!onProgress) {
        return;
    }
    try {
        onProgress(done, total);
    } catch (...) {
        // A failing progress display must not end the run.
    }
}

// What the probes of one sweep share.
struct PoolState {
    // Written once, by the first probe that answers; later answers are dropped.
    std::optional<QString> result;
    bool resultSet = false;
    // One token for each probe started, kept after the probe has ended.
    QList<std::shared_ptr<CancelToken>> tokens;
    // Counts ended probes whatever their outcome, while running counts those started and not yet
    // ended.
    int done = 0;
    int total = 0;
    int running = 0;
    // Set once the run has returned: probes still ending then report no more progress.
    bool finished = false;
    DiscoveryProgressCallback onProgress;
    // Notified at the end of each probe; the run waits on it to look at resultSet and running
    // again.
    AsyncWakeup changed;
};

// Holds the state and the prober by shared_ptr, because the run may return while this probe is
// still ending.
QCoro::Task<> runPoolProbe(std::shared_ptr<PoolState> state, std::shared_ptr<IServerProber> prober,
                           QString host, std::shared_ptr<CancelToken> token)
{
    std::optional<QString> answer;
    try {
        answer = co_await prober->probe(host, token);
    } catch (...) {
        // An exception, such as one caused by cancelling, becomes "no answer". If it escaped,
        // running would not be decremented and the run could wait forever.
        answer.reset();
    }
    state->done += 1;
    state->running -= 1;
    if (!state->finished) {
        report(state->onProgress, state->done, state->total);
    }
    if (answer && !state->resultSet) {
        // Set before the others are cancelled, so that a probe ending during cancel() cannot
        // replace the result.
        state->resultSet = true;
        state->result = answer;
        // The loop walks a copy, because cancel() may run code that reaches the shared list.
        const QList<std::shared_ptr<CancelToken>> tokens = state->tokens;
        for (const auto& other : tokens) {
            if (!other->isCancelled()) {
                other->cancel(kServerFound);
            }
        }
    }
    // Comes last, so that the run wakes to final counters and a stored result.
    state->changed.notify();
}

// What the probes of the cached addresses share.
struct CacheProbeState {
    int done = 0;
    int total = 0;
    DiscoveryProgressCallback onProgress;
};

QCoro::Task<std::optional<QString>> runCacheProbe(std::shared_ptr<CacheProbeState> state,
                                                  std::shared_ptr<IServerProber> prober,
                                                  QString host)
{
    std::optional<QString> answer;
    try {
        // Each cached address gets a token that nobody cancels: these probes all run to their end.
        answer = co_await prober->probe(host, std::make_shared<CancelToken>());
    } catch (...) {
        answer.reset();
    }
    state->done += 1;
    report(state->onProgress, state->done, state->total);
    co_return answer;
}

QString elementText(const QJsonValue& value)
{
    if (value.isString()) {
        return value.toString();
    }
    if (value.isNull() || value.isUndefined()) {
        return QStringLiteral("null");
    }
    if (value.isBool()) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        // For 1.5 toInteger falls back to 0, the comparison below fails and the number is printed
        // as a double. For 7 both agree, and the integer form is used.
        const qint64 integer = value.toInteger();
        return static_cast<double>(integer) == number ? QString::number(integer)
                                                      : QString::number(number);
    }
    // QJsonDocument takes only an array or object as its root, so the value is wrapped and the
    // outer brackets are cut off again: {"a":1} becomes [{"a":1}] and then {"a":1}.
    QJsonArray wrapper;
    wrapper.append(value);
    const QByteArray text = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

// Waits `duration` at least. QCoro's sleepFor runs a coarse timer, which may end up to a
// twentieth of its time early: the search that finds no private address would answer in
// 950 ms where it promises a second.
QCoro::Task<> waitAtLeast(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await qCoro(timer).waitForTimeout();
}

} // namespace

ServerDiscoveryRepositoryImpl::ServerDiscoveryRepositoryImpl(
    std::shared_ptr<PreferenceStore> preferenceStore,
    std::shared_ptr<INetworkInterfaceLister> lister, ProberFactory proberFactory,
    ServerDiscoveryTiming timing)
    : m_preferenceStore(std::move(preferenceStore))
    , m_lister(std::move(lister))
    , m_proberFactory(std::move(proberFactory))
    , m_timing(timing)
{
    // A missing lister or factory is replaced by the real one. A missing preference store is left
    // empty and looked up at each use, in preferenceStore().
    if (!m_lister) {
        m_lister = std::make_shared<SystemNetworkInterfaceLister>();
    }
    if (!m_proberFactory) {
        m_proberFactory = []() {
            return std::make_shared<HttpServerProber>();
        };
    }
    // The sweep advances by batchSize, so 0 would keep it at the same host for ever.
    if (m_timing.batchSize < 1) {
        m_timing.batchSize = 1;
    }
}

ServerDiscoveryRepositoryImpl::~ServerDiscoveryRepositoryImpl() = default;

// Prefers the injected store and otherwise asks the service locator. Null means that no store is
// available, which callers treat as having no cache.
std::shared_ptr<PreferenceStore> ServerDiscoveryRepositoryImpl::preferenceStore() const
{
    if (m_preferenceStore) {
        return m_preferenceStore;
    }
    try {
        return sl().get<PreferenceStore>();
    } catch (...) {
        return {};
    }
}

std::shared_ptr<IServerProber> ServerDiscoveryRepositoryImpl::newProber() const
{
    return m_proberFactory();
}

// A cached hit is returned without rewriting the cache, so the stored order changes only after a
// successful sweep. Members are used again after the waits, so the repository must stay alive
// until the task ends.
QCoro::Task<std::optional<QString>>
ServerDiscoveryRepositoryImpl::discoverServer(DiscoveryProgressCallback onProgress)
{
    // A run never fails: whatever goes wrong ends it without a server.
    try {
        const QStringList cached = readCachedIps();
        if (!cached.isEmpty()) {
            const std::optional<QString> hit = co_await testIps(cached, onProgress);
            if (hit) {
                co_return hit;
            }
        }
        const std::optional<QString> found = co_await discoverByHealthCheck(onProgress);
        if (found) {
            // The outcome of saving is ignored: a server that was found is returned even if it
            // could not be remembered.
            co_await addCachedIp(*found);
            co_return found;
        }
    } catch (...) {
    }
    co_return std::nullopt;
}

// No store, no entry, broken JSON or a root that is not an array all give an empty list, which
// sends discoverServer straight to the sweep. Elements with empty text are skipped.
QStringList ServerDiscoveryRepositoryImpl::readCachedIps() const
{
    try {
        const std::shared_ptr<PreferenceStore> store = preferenceStore();
        if (!store) {
            return {};
        }
        const std::optional<QString> text = store->getString(cacheKey());
        if (!text || text->isEmpty()) {
            return {};
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isArray()) {
            return {};
        }
        QStringList ips;
        const QJsonArray array = document.array();
        for (const QJsonValue& value : array) {
            const QString ip = elementText(value);
            if (!ip.isEmpty()) {
                ips.append(ip);
            }
        }
        return ips;
    } catch (...) {
        return {};
    }
}

// Moves the address to the front and cuts the list at kMaxCachedIps: {A, B, C} with B added
// becomes {B, A, C}. Returns what the store reports, or false when there is no store or something
// throws.
QCoro::Task<bool> ServerDiscoveryRepositoryImpl::addCachedIp(QString ip)
{
    try {
        const std::shared_ptr<PreferenceStore> store = preferenceStore();
        if (!store) {
            co_return false;
        }
        QStringList ips = readCachedIps();
        // Removing first keeps the address from being listed twice.
        ips.removeAll(ip);
        ips.prepend(ip);
        while (ips.size() > kMaxCachedIps) {
            ips.removeLast();
        }
        const QJsonArray array = QJsonArray::fromStringList(ips);
        const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
        co_return co_await store->setString(cacheKey(), text);
    } catch (...) {
    }
    co_return false;
}

bool ServerDiscoveryRepositoryImpl::isPrivateIPv4(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return false;
    }
    bool firstOk = false;
    bool secondOk = false;
    const int first = parts.at(0).toInt(&firstOk);
    const int second = parts.at(1).toInt(&secondOk);
    if (!firstOk || !secondOk) {
        return false;
    }
    return first == 10 || (first == 172 && second >= 16 && second <= 31) ||
           (first == 192 && second == 168);
}

QStringList ServerDiscoveryRepositoryImpl::hostsToSweep(const QStringList& localAddresses)
{
    QStringList hosts;
    for (const QString& address : localAddresses) {
        const QStringList parts = address.split(QLatin1Char('.'));
        if (parts.size() != 4) {
            continue;
        }
        const QString prefix = parts.mid(0, 3).join(QLatin1Char('.'));
        // 0 and 255 are left out, being the network and broadcast addresses of such a block.
        for (int n = 1; n <= 254; ++n) {
            hosts.append(prefix + QLatin1Char('.') + QString::number(n));
        }
    }
    return hosts;
}

QStringList ServerDiscoveryRepositoryImpl::privateIPv4Addresses() const
{
    QStringList result;
    try {
        const QList<NetworkInterfaceAddresses> interfaces = m_lister->listInterfaces();
        for (const NetworkInterfaceAddresses& networkInterface : interfaces) {
            for (const QString& address : networkInterface.addresses) {
                if (isPrivateIPv4(address)) {
                    result.append(address);
                }
            }
        }
    } catch (...) {
        // Addresses gathered before the failure are dropped as well, so the caller sees either the
        // full list or none.
        return {};
    }
    return result;
}

// Probes all addresses at the same time but prefers list order to speed: with {A, B}, if B answers
// first and A later, A is returned.
QCoro::Task<std::optional<QString>>
ServerDiscoveryRepositoryImpl::testIps(QStringList ips, DiscoveryProgressCallback onProgress)
{
    if (ips.isEmpty()) {
        co_return std::nullopt;
    }
    const std::shared_ptr<IServerProber> prober = newProber();
    auto state = std::make_shared<CacheProbeState>();
    state->total = static_cast<int>(ips.size());
    state->onProgress = onProgress;
    std::vector<QCoro::Task<std::optional<QString>>> probes;
    probes.reserve(static_cast<size_t>(ips.size()));
    for (const QString& ip : ips) {
        // The task starts here, not when it is awaited below, so the probes overlap.
        probes.push_back(runCacheProbe(state, prober, ip));
    }
    report(onProgress, 0, state->total);
    std::optional<QString> first;
    // Goes on after a hit, so the call ends only when the slowest probe has ended.
    for (auto& probe : probes) {
        const std::optional<QString> answer = co_await probe;
        if (answer && !first) {
            first = answer;
        }
    }
    co_return first;
}

QCoro::Task<std::optional<QString>>
ServerDiscoveryRepositoryImpl::discoverByHealthCheck(DiscoveryProgressCallback onProgress)
{
    const QStringList local = privateIPv4Addresses();
    if (local.isEmpty()) {
        // With no address to sweep from, the search still takes the configured time before it
        // gives up.
        co_await waitAtLeast(std::chrono::milliseconds(m_timing.noAddressWaitMs));
        co_return std::nullopt;
    }
    const QStringList hosts = hostsToSweep(local);
    // The run's client lives in its prober and closes when the pool has ended.
    std::shared_ptr<IServerProber> prober = newProber();
    std::optional<QString> result;
    try {
        result = co_await probeHealthInPool(prober, hosts, onProgress);
    } catch (...) {
        result.reset();
    }
    // Drops this run's reference; cancelled probes that are still ending keep the prober alive
    // through their own.
    prober.reset();
    co_return result;
}

// Starts one batch, waits until it has ended or a probe has answered, pauses, then starts the
// next. With 254 hosts and a batch size of 50 the batches start at 0, 50, 100, 150, 200 and 250,
// the last holding 4 hosts, with five pauses between them.
QCoro::Task<std::optional<QString>> ServerDiscoveryRepositoryImpl::probeHealthInPool(
    std::shared_ptr<IServerProber> prober, QStringList hosts, DiscoveryProgressCallback onProgress)
{
    const ServerDiscoveryTiming timing = m_timing;
    auto state = std::make_shared<PoolState>();
    state->total = static_cast<int>(hosts.size());
    state->onProgress = onProgress;
    report(onProgress, 0, state->total);

    for (qsizetype start = 0; start < hosts.size(); start += timing.batchSize) {
        if (start > 0) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(timing.batchPauseMs));
        }
        const QStringList batch = hosts.mid(start, timing.batchSize);
        for (const QString& host : batch) {
            // A probe can end within the call that starts it, so the result is checked before each
            // new one.
            if (state->resultSet) {
                break;
            }
            auto token = std::make_shared<CancelToken>();
            // The token is listed and the probe counted before it starts: one that ends at once
            // already decrements running and cancels the listed tokens.
            state->tokens.append(token);
            state->running += 1;
            fireAndForget(runPoolProbe(state, prober, host, token));
        }
        // Every ending probe wakes the run, so the condition is tested again after each wait; an
        // answer ends the wait while others are still running.
        while (!state->resultSet && state->running > 0) {
            co_await state->changed.wait();
        }
        if (state->resultSet) {
            break;
        }
    }
    state->finished = true;
    co_return state->result;
}

} // namespace orvanta
