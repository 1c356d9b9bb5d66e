#pragma once

#include <QObject>
#include <QPointer>

class QSocketNotifier;
class QWebSocket;

namespace orvanta {

// Holds back the reading of a WebSocket's network socket. QWebSocket parses at once everything
// its socket has taken in and offers no pause of its own, so the hold is one level below: on
// the socket's read notifier, the only thing that makes the socket take in more from the
// kernel. While held, what the server sends stays in the kernel, whose TCP window then slows
// the sender; nothing is lost.
//
// The socket re-enables its notifier whenever something reads it, so the notifier is watched:
// an activation while held switches it off again instead of reading.
class WebSocketReadPause : public QObject {
    Q_OBJECT
public:
    // Lives as the socket's child.
    explicit WebSocketReadPause(QWebSocket* socket);

    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    // While held, lets the socket take in what the kernel holds once more (a chunk), so that
    // a frame arrives soon after a ping however long the waiting frames take to handle.
    void letOneReadThrough();
    // Whether the socket's reading is really held: false until the socket has a network
    // connection to hold.
    bool isHolding() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSocketNotifier* findReadNotifier() const;

    QWebSocket* m_socket = nullptr;
    QPointer<QSocketNotifier> m_notifier;
    bool m_paused = false;
    bool m_oneReadThrough = false;
};

} // namespace orvanta
