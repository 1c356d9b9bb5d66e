#pragma once

#include "src/features/gateway/domain/entities/gateway_entities.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariantMap>

namespace orvanta {

// The last good answer of each watched peer: who answered and when (local wall-clock time).

struct ApiServerHeartbeatStatus {
    // The server address in ApiServerConfig when the answer came.
    QString serverIp;
    QDateTime lastHeartbeatTimestamp;

    QVariantMap toJson() const;
    QString toString() const;
    bool operator==(const ApiServerHeartbeatStatus&) const = default;
};

struct ApiServerWebSocketHeartbeatStatus {
    // The server address when the ping was sent.
    QString serverIp;
    QDateTime lastPongTimestamp;

    QVariantMap toJson() const;
    QString toString() const;
    bool operator==(const ApiServerWebSocketHeartbeatStatus&) const = default;
};

struct AccessPointHeartbeatStatus {
    QString accessPointIp;
    QDateTime lastHeartbeatTimestamp;

    QVariantMap toJson() const;
    QString toString() const;
    bool operator==(const AccessPointHeartbeatStatus&) const = default;
};

struct GatewayHeartbeatStatus {
    GatewayInfoEntity gatewayInfo;
    QDateTime lastHeartbeatTimestamp;

    QVariantMap toJson() const;
    QString toString() const;
    bool operator==(const GatewayHeartbeatStatus&) const = default;
};

size_t qHash(const ApiServerHeartbeatStatus& status, size_t seed = 0);
size_t qHash(const ApiServerWebSocketHeartbeatStatus& status, size_t seed = 0);
size_t qHash(const AccessPointHeartbeatStatus& status, size_t seed = 0);
size_t qHash(const GatewayHeartbeatStatus& status, size_t seed = 0);

} // namespace orvanta
