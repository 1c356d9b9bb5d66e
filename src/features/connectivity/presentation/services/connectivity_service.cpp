/*
 * Turns the optional status of each peer into the colour, icon and texts its status icon shows.
 * The public methods for the four peers only pick their texts, the timestamp and the second
 * tooltip line, then pass them to one shared routine. That routine classes the heartbeat by its
 * age and fills the result to match. Ages and relative times are both measured against the
 * injected clock, so a test can fix the time.
 */
#include "src/features/connectivity/presentation/services/connectivity_service.h"

#include "src/core/utils/relative_time.h"

namespace orvanta {

ConnectivityService::ConnectivityService(std::shared_ptr<Clock> clock)
    : m_clock(std::move(clock))
{}

// Compares in milliseconds, with the limit itself still fresh: at clock time 100000, a heartbeat
// at 85000 is 15000 old and Connected, one at 84999 is Lost. A heartbeat ahead of the clock has a
// negative age and counts as Connected.
ConnectivityFreshness
ConnectivityService::freshnessOf(const std::optional<QDateTime>& lastHeartbeat) const
{
    if (!lastHeartbeat) {
        return ConnectivityFreshness::NeverSeen;
    }
    const qint64 ageMs = m_clock->nowMs() - lastHeartbeat->toMSecsSinceEpoch();
    return ageMs <= kFreshForMs ? ConnectivityFreshness::Connected : ConnectivityFreshness::Lost;
}

QString ConnectivityService::relativeTime(const QDateTime& moment) const
{
    return frenchRelativeTime(moment.toMSecsSinceEpoch(), m_clock->nowMs());
}

// The single place that maps freshness to looks. connectedSubtitle is used in the Connected case
// only; the other cases ignore it.
ConnectivityDisplayInfo
ConnectivityService::displayInfo(const PeerTexts& texts,
                                 const std::optional<QDateTime>& lastHeartbeat,
                                 const QString& connectedSubtitle) const
{
    ConnectivityDisplayInfo info;
    info.freshness = freshnessOf(lastHeartbeat);
    switch (info.freshness) {
    case ConnectivityFreshness::Connected:
        info.color = kConnectedColor;
        info.icon = QString::fromLatin1(texts.connectedIcon);
        info.title = texts.connectedTitle;
        info.subtitle = connectedSubtitle;
        break;
    case ConnectivityFreshness::Lost:
        info.color = kLostColor;
        info.icon = QString::fromLatin1(texts.lostIcon);
        info.title = texts.lostTitle;
        // Lost is answered only for a heartbeat that has a value, so the dereference holds.
        info.subtitle = QStringLiteral("(vu ") + relativeTime(*lastHeartbeat) + QLatin1Char(')');
        break;
    // Shares the icon of the Lost case, so colour and title tell the two apart. The subtitle stays
    // unset and the tooltip is the title alone.
    case ConnectivityFreshness::NeverSeen:
        info.color = kNeverSeenColor;
        info.icon = QString::fromLatin1(texts.lostIcon);
        info.title = texts.neverSeenTitle;
        break;
    }
    return info;
}

ConnectivityDisplayInfo ConnectivityService::getApiServerDisplayInfo(
    const std::optional<ApiServerHeartbeatStatus>& status) const
{
    static const PeerTexts texts{"cloud_done", "cloud_off", QStringLiteral("Connecté au serveur"),
                                 QStringLiteral("Serveur déconnecté"),
                                 QStringLiteral("Serveur non joignable")};
    // Without a status the timestamp is empty too, which leads to NeverSeen, so the empty subtitle
    // is not shown.
    return displayInfo(texts, status ? std::optional(status->lastHeartbeatTimestamp) : std::nullopt,
                       status ? status->serverIp : QString());
}

ConnectivityDisplayInfo ConnectivityService::getApiServerWebSocketDisplayInfo(
    const std::optional<ApiServerWebSocketHeartbeatStatus>& status) const
{
    // The same icon serves both states here; only the colour and the texts change.
    static const PeerTexts texts{"cable", "cable", QStringLiteral("WebSocket connecté"),
                                 QStringLiteral("WebSocket déconnecté"),
                                 QStringLiteral("WebSocket non connecté")};
    return displayInfo(texts, status ? std::optional(status->lastPongTimestamp) : std::nullopt,
                       status ? status->serverIp : QString());
}

ConnectivityDisplayInfo ConnectivityService::getAccessPointDisplayInfo(
    const std::optional<AccessPointHeartbeatStatus>& status) const
{
    static const PeerTexts texts{"wifi", "wifi_off", QStringLiteral("Connecté au point d'accès"),
                                 QStringLiteral("Point d'accès déconnecté"),
                                 QStringLiteral("Point d'accès non détecté")};
    return displayInfo(texts, status ? std::optional(status->lastHeartbeatTimestamp) : std::nullopt,
                       status ? status->accessPointIp : QString());
}

ConnectivityDisplayInfo ConnectivityService::getGatewayDisplayInfo(
    const std::optional<GatewayHeartbeatStatus>& status) const
{
    static const PeerTexts texts{
        "linked_camera", "no_photography", QStringLiteral("Connecté à l'appareil"),
        QStringLiteral("Appareil déconnecté"), QStringLiteral("Appareil non détecté")};
    // A gateway without a camera name still gets a second line, with the fallback word.
    return displayInfo(texts, status ? std::optional(status->lastHeartbeatTimestamp) : std::nullopt,
                       status ? status->gatewayInfo.cameraName.value_or(QStringLiteral("Inconnu"))
                              : QString());
}

QString
ConnectivityService::getFormattedLastHeartbeat(const std::optional<QDateTime>& lastHeartbeat) const
{
    if (!lastHeartbeat) {
        return QStringLiteral("Inconnue");
    }
    // Only the printed date depends on the time zone; the relative part is worked out from epoch
    // milliseconds.
    return lastHeartbeat->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
           QStringLiteral(" (") + relativeTime(*lastHeartbeat) + QLatin1Char(')');
}

} // namespace orvanta
