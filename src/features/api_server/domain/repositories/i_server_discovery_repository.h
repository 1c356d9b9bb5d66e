#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace orvanta {

// (done, total): called at the start of each stage with (0, total) and after every probe.
using DiscoveryProgressCallback = std::function<void(int done, int total)>;

// Finds a practice server on the local network. Never fails: no server gives none.
class IServerDiscoveryRepository {
public:
    virtual ~IServerDiscoveryRepository() = default;

    virtual QCoro::Task<std::optional<QString>>
    discoverServer(DiscoveryProgressCallback onProgress = {}) = 0;
};

} // namespace orvanta
