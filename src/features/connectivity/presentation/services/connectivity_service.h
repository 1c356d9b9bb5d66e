#pragma once

#include "platform/time/clock.h"
#include "src/features/connectivity/domain/entities/heartbeat_statuses.h"
#include "src/features/connectivity/presentation/services/connectivity_display_info.h"

#include <memory>
#include <optional>

namespace orvanta {

// Turns a heartbeat status into what the status icons and dialogs show. A peer is connected
// when its last heartbeat is at most 15 s old, lost when older, never seen without one. Pure
// apart from reading the clock.
class ConnectivityService {
public:
    static constexpr qint64 kFreshForMs = 15'000;

    static inline const QColor kConnectedColor = QColor(0x2E, 0x7D, 0x32);
    static inline const QColor kLostColor = QColor(0xEF, 0x6C, 0x00);
    static inline const QColor kNeverSeenColor = QColor(0xC6, 0x28, 0x28);

    explicit ConnectivityService(std::shared_ptr<Clock> clock = Clock::system());

    const std::shared_ptr<Clock>& clock() const { return m_clock; }

    ConnectivityFreshness freshnessOf(const std::optional<QDateTime>& lastHeartbeat) const;

    ConnectivityDisplayInfo
    getApiServerDisplayInfo(const std::optional<ApiServerHeartbeatStatus>& status) const;
    ConnectivityDisplayInfo getApiServerWebSocketDisplayInfo(
        const std::optional<ApiServerWebSocketHeartbeatStatus>& status) const;
    ConnectivityDisplayInfo
    getAccessPointDisplayInfo(const std::optional<AccessPointHeartbeatStatus>& status) const;
    ConnectivityDisplayInfo
    getGatewayDisplayInfo(const std::optional<GatewayHeartbeatStatus>& status) const;

    // "Inconnue" without a time; else "dd/MM/yyyy HH:mm:ss (il y a ...)".
    QString getFormattedLastHeartbeat(const std::optional<QDateTime>& lastHeartbeat) const;
    // "il y a ..." for a moment.
    QString relativeTime(const QDateTime& moment) const;

private:
    struct PeerTexts {
        const char* connectedIcon;
        const char* lostIcon;
        QString connectedTitle;
        QString lostTitle;
        QString neverSeenTitle;
    };
    ConnectivityDisplayInfo displayInfo(const PeerTexts& texts,
                                        const std::optional<QDateTime>& lastHeartbeat,
                                        const QString& connectedSubtitle) const;

    std::shared_ptr<Clock> m_clock;
};

} // namespace orvanta
