#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace orvanta {

// The WebSocket's last pong: the server address the ping went to and when the pong came.
struct ApiServerWebSocketHeartbeatStatus {
    QString serverIp;
    QDateTime lastPongTimestamp;

    QVariantMap toJson() const
    {
        return {
            {QStringLiteral("serverIp"), serverIp},
            {QStringLiteral("lastPongTimestamp"), lastPongTimestamp.toString(Qt::ISODateWithMs)}};
    }
    QString toString() const
    {
        return QStringLiteral("ApiServerWebSocketHeartbeatStatus(serverIp: ") + serverIp +
               QStringLiteral(", lastPongTimestamp: ") +
               lastPongTimestamp.toString(Qt::ISODateWithMs) + QStringLiteral(")");
    }

    bool operator==(const ApiServerWebSocketHeartbeatStatus&) const = default;
};

} // namespace orvanta
