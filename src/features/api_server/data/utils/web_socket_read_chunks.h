#pragma once

#include <QObject>
#include <QPointer>

class QTcpSocket;
class QWebSocket;

namespace orvanta {

// Keeps what a WebSocket's network socket takes in per read small. QWebSocket parses every
// whole frame its socket holds in one go, so a read of a megabyte of tiny frames would keep
// the window busy for as long as thousands of them take; a read of a few kilobytes is over
// quickly and the window turns between reads.
//
// A frame is parsed only once all of it is held, so a frame larger than a chunk would wait for
// ever: when the socket's buffer is full and still holds an unparsed frame, the buffer doubles,
// up to the largest frame allowed, and goes back to a chunk once what it holds fits one.
class WebSocketReadChunks : public QObject {
    Q_OBJECT
public:
    // Lives as the socket's child; sets the socket's read buffer to chunkBytes.
    WebSocketReadChunks(QWebSocket* socket, qint64 chunkBytes, qint64 largestFrameBytes);

    // Follows the network socket that QWebSocket::open has just made.
    void watch();

private:
    void fitBuffer();

    QWebSocket* m_socket = nullptr;
    QPointer<QTcpSocket> m_tcp;
    qint64 m_chunkBytes = 0;
    qint64 m_largestFrameBytes = 0;
};

} // namespace orvanta
