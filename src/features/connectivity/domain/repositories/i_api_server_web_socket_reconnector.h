#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace orvanta {

// The WebSocket channel's state as the reconnect button reads it.
struct WebSocketReconnectState {
    bool connected = false;
    // The message of the channel's error state, when it is in one.
    std::optional<QString> errorMessage;
};

// What the reconnect button of the WebSocket dialog asks of the WebSocket channel: a new
// connection attempt, awaited, and the state it left. The channel registers its own in the
// service locator.
class IApiServerWebSocketReconnector {
public:
    virtual ~IApiServerWebSocketReconnector() = default;
    virtual QCoro::Task<> connect() = 0;
    virtual WebSocketReconnectState connectionState() const = 0;
};

} // namespace orvanta
