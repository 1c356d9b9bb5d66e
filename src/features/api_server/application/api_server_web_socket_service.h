#pragma once

#include "src/features/api_server/domain/entities/web_socket_connection_state.h"
#include "src/features/api_server/domain/entities/web_socket_event_entity.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QTimer>

#include <memory>

class QWebSocket;

namespace orvanta {

class ApiServerConfig;
class Clock;
class GetCurrentIdUseCase;
class ILogRepository;
class LoopStop;

// The one WebSocket channel to the practice server ("/api/ws?userId="): connects, answers
// nothing itself, sends pings, and hands on the pushed events (each event id once within
// 5 minutes) and the pongs, both in a later turn of the event loop.
class ApiServerWebSocketService : public QObject {
    Q_OBJECT
public:
    static constexpr int kConnectTimeoutMs = 2000;
    static constexpr qint64 kDuplicateWindowMs = 5 * 60 * 1000;
    static constexpr int kRememberedEventIds = 500;
    // Longer event ids are not remembered.
    static constexpr int kMaxRememberedEventIdLength = 256;
    // Events are small: a larger frame or message closes the channel.
    static constexpr qint64 kMaxMessageBytes = 1024 * 1024;
    // What the socket takes in from the network at a time: a chunk, so that a burst of
    // thousands of small frames is read and parsed a few hundred per turn of the event loop,
    // the rest waiting in the kernel; room for the largest frame allowed and its header while
    // such a frame arrives.
    static constexpr qint64 kReadChunkBytes = 32 * 1024;
    static constexpr qint64 kReadBufferBytes = kMaxMessageBytes + 14;
    // Received frames waiting to be handled: past either bound the socket is read no more until
    // the queue is down to half of both, and the kernel's TCP window slows the server. What the
    // last read had taken in still joins the queue, so it holds at most these plus one read.
    static constexpr int kMaxWaitingFrames = 1000;
    static constexpr qint64 kMaxWaitingBytes = 8 * 1024 * 1024;
    // Frames waiting to be read are read for about this long in one turn of the event loop;
    // the rest wait for the next turn, so the window paints and takes input in between.
    static constexpr qint64 kFrameReadingBudgetUs = 4000;

    ApiServerWebSocketService(std::shared_ptr<ApiServerConfig> config,
                              std::shared_ptr<GetCurrentIdUseCase> getCurrentIdUseCase,
                              std::shared_ptr<ILogRepository> log,
                              std::shared_ptr<Clock> clock = nullptr, QObject* parent = nullptr);
    ~ApiServerWebSocketService() override;

    // Opens the channel unless one is open; never fails (a failure shows in the state). While
    // an attempt runs, a second call waits for it instead of opening another socket. A socket
    // that opens after a disconnect() (a sign-out) is closed, never installed.
    QCoro::Task<> connect();
    // For the reconnect button: replaces an open channel by a new one (or waits for the
    // attempt that runs) and answers true only when a new socket is open at the end.
    QCoro::Task<bool> reconnect();
    // Closes and forgets the channel; the state becomes disconnected.
    void disconnect();
    // Sends {"type":"ping"} when the channel is open. The first frame that arrives after it,
    // whatever it is, answers it (pingAnswered): frames that wait in the kernel behind a burst
    // would make the pong itself late while the channel is plainly alive.
    void sendPing();

    const WebSocketConnectionState& connectionState() const { return m_state; }
    bool hasOpenChannel() const;
    // The user id the open channel was opened with.
    const QString& channelUserId() const { return m_channelUserId; }
    // Changes with every disconnect() (a sign-out among them): work begun for an event under
    // an earlier value belongs to the previous user and is dropped.
    quint64 channelGeneration() const { return m_generation; }

    // Closes the channel for good (end of the application-wide scope).
    void dispose();

    // Received frames not handled yet, and the memory their texts hold.
    int waitingFrameCount() const { return static_cast<int>(m_pendingFrames.size()); }
    qint64 waitingFrameBytes() const { return m_pendingBytes; }
    // Whether the channel's socket is not being read because too many frames wait.
    bool isReadingHeldBack() const { return m_readingHeldBack; }

Q_SIGNALS:
    void eventReceived(const orvanta::WebSocketEventEntity& event);
    // A pong that answers a ping sent on this channel; other pongs are dropped as they arrive.
    void pongReceived();
    // Once per ping, at the first frame that arrives after it: the channel is alive.
    void pingAnswered();
    // A connection attempt has ended, whatever its outcome.
    void attemptEnded();

private:
    // Opens a socket and installs it; throws what made it fail.
    QCoro::Task<> attempt(QString serverIp);
    void install(QWebSocket* socket, const QString& userId);
    void onMessage(const QString& text, quint64 generation);
    void deliverPong(quint64 generation);
    void deliverPingAnswer(quint64 generation);
    // Whether a ping waits for its pong; if so, it has one now.
    bool takeUnansweredPing();
    void holdBackReadingWhileFull();
    void readNextFrame();
    void readFrame(const QString& text, quint64 generation);
    void onError();
    void onDone();
    bool isDuplicateEvent(const WebSocketEventEntity& event);
    void forgetSocket();

    std::shared_ptr<ApiServerConfig> m_config;
    std::shared_ptr<GetCurrentIdUseCase> m_getCurrentIdUseCase;
    std::shared_ptr<ILogRepository> m_log;
    std::shared_ptr<Clock> m_clock;
    QPointer<QWebSocket> m_socket;
    QString m_channelUserId;
    WebSocketConnectionState m_state;
    // Bumped by every disconnect(): an attempt begun before it installs nothing.
    quint64 m_generation = 0;
    bool m_attemptRunning = false;
    quint64 m_socketsInstalled = 0;
    struct PendingFrame {
        QString text;
        quint64 generation = 0;
    };
    QQueue<PendingFrame> m_pendingFrames;
    qint64 m_pendingBytes = 0;
    bool m_readingHeldBack = false;
    // Pings sent on this channel that no pong has answered yet.
    int m_unansweredPings = 0;
    // A ping was sent and no frame has arrived since.
    bool m_pingAwaitingFrame = false;
    // Channels closed in a row for a message over the limit: the first is logged, and the end
    // of the run (a later channel's first event within the limit; a pong does not end it).
    int m_tooLargeClosures = 0;
    // Stopped by the destructor: wakes the attempts that wait, which then end at once.
    std::shared_ptr<LoopStop> m_ending;
    QTimer m_frameTimer;
    QQueue<QString> m_eventIds;
    QHash<QString, qint64> m_eventArrivalMs;
    bool m_disposed = false;
};

} // namespace orvanta
