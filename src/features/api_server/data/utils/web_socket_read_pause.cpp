/*
 * Pauses a WebSocket's reading by switching off the read notifier of its TCP socket and filtering
 * the events sent to that notifier. setPaused looks the notifier up on the first pause that finds
 * a connected socket and keeps it; while paused, eventFilter swallows its activations, except one
 * that letOneReadThrough has granted.
 */
#include "src/features/api_server/data/utils/web_socket_read_pause.h"

#include <QEvent>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QWebSocket>

namespace orvanta {

WebSocketReadPause::WebSocketReadPause(QWebSocket* socket)
    : QObject(socket)
    , m_socket(socket)
{}

QSocketNotifier* WebSocketReadPause::findReadNotifier() const
{
    // The WebSocket's own network socket, then the read notifier of its socket engine.
    const auto* tcp = m_socket->findChild<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly);
    if (!tcp || tcp->state() != QAbstractSocket::ConnectedState) {
        return nullptr;
    }
    for (QSocketNotifier* notifier : tcp->findChildren<QSocketNotifier*>()) {
        if (notifier->type() == QSocketNotifier::Read) {
            return notifier;
        }
    }
    return nullptr;
}

void WebSocketReadPause::setPaused(bool paused)
{
    m_paused = paused;
    m_oneReadThrough = false;
    // The QPointer is null before the first hold and again once the notifier is deleted, so a
    // later pause searches anew. With no connection m_paused is still set, but holding starts only
    // with another setPaused(true).
    if (!m_notifier) {
        if (!paused) {
            return;
        }
        m_notifier = findReadNotifier();
        if (!m_notifier) {
            return;
        }
        m_notifier->installEventFilter(this);
    }
    m_notifier->setEnabled(!paused);
}

void WebSocketReadPause::letOneReadThrough()
{
    if (!isHolding()) {
        return;
    }
    m_oneReadThrough = true;
    m_notifier->setEnabled(true);
}

bool WebSocketReadPause::isHolding() const
{
    return m_paused && m_notifier;
}

bool WebSocketReadPause::eventFilter(QObject* watched, QEvent* event)
{
    if (m_paused && watched == m_notifier && event->type() == QEvent::SockAct) {
        if (m_oneReadThrough) {
            m_oneReadThrough = false;
            return QObject::eventFilter(watched, event);
        }
        // Returning true keeps the activation from the socket, so nothing is read.
        m_notifier->setEnabled(false);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvanta
