/*
 * Writes a connection state as text, picking the fields to show by its kind.
 */
#include "src/features/api_server/domain/entities/web_socket_connection_state.h"

namespace orvanta {

QString WebSocketConnectionState::toString() const
{
    switch (kind) {
    case Kind::Connecting:
        return QStringLiteral("WebSocketConnectionState.connecting()");
    case Kind::Connected:
        return QStringLiteral("WebSocketConnectionState.connected(connectedAt: ") +
               connectedAt.toString(Qt::ISODateWithMs) + QStringLiteral(")");
    case Kind::Disconnected:
        // Without an earlier opening time the text ends in "lastConnectedAt: null)".
        return QStringLiteral("WebSocketConnectionState.disconnected(lastConnectedAt: ") +
               (lastConnectedAt ? lastConnectedAt->toString(Qt::ISODateWithMs)
                                : QStringLiteral("null")) +
               QStringLiteral(")");
    case Kind::Error:
        return QStringLiteral("WebSocketConnectionState.error(message: ") + message +
               QStringLiteral(", lastConnectedAt: null)");
    }
    // Reached only by a value outside the four kinds; as the switch has no default, compilers can
    // warn when a new kind is not handled.
    return QString();
}

} // namespace orvanta
