#include "src/features/api_server/data/utils/web_socket_read_chunks.h"

#include <QTcpSocket>
#include <QWebSocket>

#include <algorithm>

namespace orvanta {

WebSocketReadChunks::WebSocketReadChunks(QWebSocket* socket, qint64 chunkBytes,
                                         qint64 largestFrameBytes)
    : QObject(socket)
    , m_socket(socket)
    , m_chunkBytes(chunkBytes)
    , m_largestFrameBytes(largestFrameBytes)
{
    m_socket->setReadBufferSize(m_chunkBytes);
}

void WebSocketReadChunks::watch()
{
    m_tcp = m_socket->findChild<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly);
    if (!m_tcp) {
        return;
    }
    // Queued: QWebSocket parses in its own handler of the same signal; what is left is looked
    // at once it has.
    QObject::connect(m_tcp, &QIODevice::readyRead, this, &WebSocketReadChunks::fitBuffer,
                     Qt::QueuedConnection);
}

void WebSocketReadChunks::fitBuffer()
{
    if (!m_tcp) {
        return;
    }
    const qint64 held = m_tcp->bytesAvailable();
    const qint64 limit = m_tcp->readBufferSize();
    if (limit < m_largestFrameBytes && held >= limit) {
        // Full, and nothing could be parsed out of it: one frame is larger than the buffer. The
        // buffer doubles, so that a buffer found full for another reason (a read not yet
        // parsed) costs one read of twice a chunk, never one of the largest frame.
        m_tcp->setReadBufferSize(std::min(limit * 2, m_largestFrameBytes));
    } else if (limit > m_chunkBytes && held < m_chunkBytes) {
        // Back to a chunk as soon as what is held fits one: a large frame still arriving fills
        // the chunk and grows it again.
        m_tcp->setReadBufferSize(m_chunkBytes);
    }
}

} // namespace orvanta
