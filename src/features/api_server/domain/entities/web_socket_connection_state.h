#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvanta {

// Where the WebSocket channel stands.
struct WebSocketConnectionState {
    enum class Kind { Connecting, Connected, Disconnected, Error };

    Kind kind = Kind::Disconnected;
    // Connected: when the socket opened.
    QDateTime connectedAt;
    // Disconnected: when the socket that ended had opened; none otherwise.
    std::optional<QDateTime> lastConnectedAt;
    // Error: the failure's text.
    QString message;

    static WebSocketConnectionState connecting() { return {Kind::Connecting, {}, {}, {}}; }
    static WebSocketConnectionState connected(const QDateTime& at)
    {
        return {Kind::Connected, at, {}, {}};
    }
    static WebSocketConnectionState
    disconnected(std::optional<QDateTime> lastConnectedAt = std::nullopt)
    {
        return {Kind::Disconnected, {}, std::move(lastConnectedAt), {}};
    }
    static WebSocketConnectionState error(const QString& message)
    {
        return {Kind::Error, {}, {}, message};
    }

    bool isConnected() const { return kind == Kind::Connected; }
    bool isConnecting() const { return kind == Kind::Connecting; }
    QString toString() const;

    bool operator==(const WebSocketConnectionState&) const = default;
};

} // namespace orvanta
