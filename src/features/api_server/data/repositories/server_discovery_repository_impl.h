#pragma once

#include "src/features/api_server/domain/repositories/i_server_discovery_repository.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace orvanta {

class INetworkInterfaceLister;
class IServerProber;
class PreferenceStore;

// The pacing of a discovery run.
struct ServerDiscoveryTiming {
    int batchSize = 20;
    int batchPauseMs = 500;
    // How long a run without any private address waits before giving up.
    int noAddressWaitMs = 1000;
};

// Finds a practice server: first the cached addresses ("server_discovery.cached_ips", most
// recent sweep hit first, at most 10), then a sweep of every host of this machine's private IPv4
// /24 networks in batches of 20 probes. Writes no log and never fails.
class ServerDiscoveryRepositoryImpl : public IServerDiscoveryRepository {
public:
    // One prober per run; it owns the run's HTTP client.
    using ProberFactory = std::function<std::shared_ptr<IServerProber>()>;

    static constexpr int kMaxCachedIps = 10;
    static QString cacheKey() { return QStringLiteral("server_discovery.cached_ips"); }

    // Null collaborators take the defaults: the locator's preference store (looked up at each
    // run), the system's interface list, the HTTP prober.
    explicit ServerDiscoveryRepositoryImpl(std::shared_ptr<PreferenceStore> preferenceStore = {},
                                           std::shared_ptr<INetworkInterfaceLister> lister = {},
                                           ProberFactory proberFactory = {},
                                           ServerDiscoveryTiming timing = {});
    ~ServerDiscoveryRepositoryImpl() override;

    QCoro::Task<std::optional<QString>>
    discoverServer(DiscoveryProgressCallback onProgress = {}) override;

    // Whether T is a dotted IPv4 text in 10/8, 172.16/12 or 192.168/16 (only the first two
    // numbers are looked at).
    static bool isPrivateIPv4(const QString& text);
    // prefix.1 ... prefix.254 for each address, in order, not de-duplicated.
    static QStringList hostsToSweep(const QStringList& localAddresses);

    QStringList readCachedIps() const;
    QCoro::Task<bool> addCachedIp(QString ip);
    QStringList privateIPv4Addresses() const;

private:
    std::shared_ptr<PreferenceStore> preferenceStore() const;
    std::shared_ptr<IServerProber> newProber() const;
    QCoro::Task<std::optional<QString>> testIps(QStringList ips,
                                                DiscoveryProgressCallback onProgress);
    QCoro::Task<std::optional<QString>> discoverByHealthCheck(DiscoveryProgressCallback onProgress);
    QCoro::Task<std::optional<QString>> probeHealthInPool(std::shared_ptr<IServerProber> prober,
                                                          QStringList hosts,
                                                          DiscoveryProgressCallback onProgress);

    std::shared_ptr<PreferenceStore> m_preferenceStore;
    std::shared_ptr<INetworkInterfaceLister> m_lister;
    ProberFactory m_proberFactory;
    ServerDiscoveryTiming m_timing;
};

} // namespace orvanta
