#include "src/features/api_server/application/api_server_web_socket_service.h"

#include "platform/async/fire_and_forget.h"
#include "platform/async/stack_trace.h"
#include "platform/time/clock.h"
#include "platform/time/loop_stop.h"
#include "src/core/utils/require_json_map.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/data/utils/async_wakeup.h"
#include "src/features/api_server/data/utils/uri_component.h"
#include "src/features/api_server/data/utils/web_socket_read_chunks.h"
#include "src/features/api_server/data/utils/web_socket_read_pause.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <stdexcept>

namespace orvanta {

namespace {
const QString kPingFrame = QStringLiteral("{\"type\":\"ping\"}");

class WebSocketConnectTimeoutException : public std::runtime_error {
public:
    WebSocketConnectTimeoutException()
        : std::runtime_error("TimeoutException after 0:00:02.000000: WebSocket connection timeout")
    {}
};

QString channelAddress(const QString& serverIp, const QString& userId)
{
    return QStringLiteral("ws://") + serverIp + QStringLiteral(":32768/api/ws?userId=") +
           encodeUriComponent(userId);
}

bool isPongFrame(const QString& text)
{
    if (!text.contains(QLatin1String("pong"))) {
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isObject() &&
           document.object().value(QLatin1String("type")) == QLatin1String("pong");
}

qint64 heldBytes(const QString& text)
{
    return static_cast<qint64>(text.size()) * static_cast<qint64>(sizeof(QChar));
}
} // namespace

ApiServerWebSocketService::ApiServerWebSocketService(
    std::shared_ptr<ApiServerConfig> config,
    std::shared_ptr<GetCurrentIdUseCase> getCurrentIdUseCase, std::shared_ptr<ILogRepository> log,
    std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_getCurrentIdUseCase(std::move(getCurrentIdUseCase))
    , m_log(std::move(log))
    , m_clock(clock ? std::move(clock) : Clock::system())
    , m_ending(std::make_shared<LoopStop>())
{
    m_frameTimer.setInterval(0);
    QObject::connect(&m_frameTimer, &QTimer::timeout, this,
                     &ApiServerWebSocketService::readNextFrame);
}

ApiServerWebSocketService::~ApiServerWebSocketService()
{
    // An attempt that waits for its socket, or for another attempt, ends here and now: no turn
    // of the event loop may follow (the end of the program), and a coroutine left waiting
    // would never be freed.
    m_ending->stop();
    forgetSocket();
}

bool ApiServerWebSocketService::hasOpenChannel() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<> ApiServerWebSocketService::connect()
{
    if (m_disposed || hasOpenChannel()) {
        co_return;
    }
    const std::shared_ptr<LoopStop> ending = m_ending;
    if (m_attemptRunning) {
        // Never a second socket: wait for the attempt that runs, or for the end of this service.
        AsyncWakeup ended;
        QObject::connect(this, &ApiServerWebSocketService::attemptEnded, ended.context(),
                         [&ended]() { ended.notify(); });
        QObject::connect(ending.get(), &LoopStop::stopped, ended.context(),
                         [&ended]() { ended.notifyNow(); });
        co_await ended.wait();
        co_return;
    }
    if (!m_config->serverIp()) {
        m_state = WebSocketConnectionState::disconnected();
        co_return;
    }
    QPointer<ApiServerWebSocketService> self(this);
    m_state = WebSocketConnectionState::connecting();
    m_attemptRunning = true;
    std::exception_ptr failure;
    try {
        co_await attempt(*m_config->serverIp());
    } catch (...) {
        failure = std::current_exception();
    }
    if (ending->isStopped() || !self) {
        co_return;
    }
    // Whatever the failure was, the attempt is over: the keeper's next check starts another.
    m_attemptRunning = false;
    if (failure) {
        m_state = WebSocketConnectionState::error(describeException(failure));
    }
    Q_EMIT attemptEnded();
}

QCoro::Task<> ApiServerWebSocketService::attempt(QString serverIp)
{
    QPointer<ApiServerWebSocketService> self(this);
    const std::shared_ptr<LoopStop> ending = m_ending;
    const quint64 generation = m_generation;
    const QString userId = m_getCurrentIdUseCase->execute();

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Until it is installed, the socket is this attempt's to close.
    std::unique_ptr<QWebSocket, void (*)(QWebSocket*)> owned(socket, [](QWebSocket* dropped) {
        QObject::disconnect(dropped, nullptr, nullptr, nullptr);
        dropped->abort();
        dropped->deleteLater();
    });
    socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    auto* chunks = new WebSocketReadChunks(socket, kReadChunkBytes, kReadBufferBytes);
    new WebSocketReadPause(socket);
    // Frames that come in the same read as the handshake answer are parsed before the next
    // turn of the event loop: listen before opening.
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                     [this, generation](const QString& text) { onMessage(text, generation); });
    auto wakeup = std::make_shared<AsyncWakeup>();
    auto timedOut = std::make_shared<bool>(false);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, socket, [wakeup, timedOut]() {
        *timedOut = true;
        wakeup->notify();
    });
    const auto wake = [wakeup]() {
        wakeup->notify();
    };
    QObject::connect(socket, &QWebSocket::connected, socket, wake);
    QObject::connect(socket, &QWebSocket::disconnected, socket, wake);
    QObject::connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error),
                     socket, wake);
    // The service's end wakes the attempt inside its destructor; the socket goes with it.
    QObject::connect(ending.get(), &LoopStop::stopped, wakeup->context(),
                     [raw = wakeup.get()]() { raw->notifyNow(); });
    timer.start(kConnectTimeoutMs);
    socket->open(QUrl(channelAddress(serverIp, userId)));
    chunks->watch();
    co_await wakeup->wait();
    if (ending->isStopped() || !self) {
        (void)owned.release();
        co_return;
    }
    timer.stop();
    QObject::disconnect(socket, &QWebSocket::connected, socket, nullptr);
    QObject::disconnect(socket, &QWebSocket::disconnected, socket, nullptr);
    QObject::disconnect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error),
                        socket, nullptr);
    if (generation != m_generation) {
        // Signed out (or disconnected) while the attempt ran: this socket carries the previous
        // user's id and is never installed.
        co_return;
    }
    if (*timedOut) {
        throw WebSocketConnectTimeoutException();
    }
    if (socket->state() != QAbstractSocket::ConnectedState) {
        throw std::runtime_error(
            ("WebSocketChannelException: " + socket->errorString()).toStdString());
    }
    install(owned.release(), userId);
    m_state = WebSocketConnectionState::connected(QDateTime::currentDateTime());
}

QCoro::Task<bool> ApiServerWebSocketService::reconnect()
{
    QPointer<ApiServerWebSocketService> self(this);
    const quint64 installedBefore = m_socketsInstalled;
    if (!m_attemptRunning && hasOpenChannel()) {
        const std::optional<QDateTime> last = m_state.connectedAt;
        forgetSocket();
        m_state = WebSocketConnectionState::disconnected(last);
    }
    co_await connect();
    co_return self&& m_socketsInstalled > installedBefore&& hasOpenChannel();
}

void ApiServerWebSocketService::install(QWebSocket* socket, const QString& userId)
{
    forgetSocket();
    ++m_socketsInstalled;
    m_socket = socket;
    m_channelUserId = userId;
    QObject::connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                     &ApiServerWebSocketService::onError);
    QObject::connect(socket, &QWebSocket::disconnected, this, &ApiServerWebSocketService::onDone);
    holdBackReadingWhileFull();
}

void ApiServerWebSocketService::forgetSocket()
{
    m_unansweredPings = 0;
    m_pingAwaitingFrame = false;
    if (!m_socket) {
        return;
    }
    QWebSocket* socket = m_socket;
    m_socket = nullptr;
    m_channelUserId.clear();
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->close();
    socket->deleteLater();
}

void ApiServerWebSocketService::disconnect()
{
    ++m_generation;
    m_pendingFrames.clear();
    m_pendingBytes = 0;
    m_readingHeldBack = false;
    forgetSocket();
    m_state = WebSocketConnectionState::disconnected();
}

void ApiServerWebSocketService::dispose()
{
    disconnect();
    m_disposed = true;
}

void ApiServerWebSocketService::sendPing()
{
    if (!hasOpenChannel()) {
        return;
    }
    if (m_socket->sendTextMessage(kPingFrame) <= 0) {
        m_log->logError(
            QStringLiteral("ApiServerWebSocketService: Error sending ping"),
            std::make_exception_ptr(std::runtime_error(
                ("WebSocketChannelException: " + m_socket->errorString()).toStdString())));
        return;
    }
    // A server that never answers leaves at most one ping per heartbeat here; the count only
    // lets through as many pongs as there were pings.
    m_unansweredPings = std::min(m_unansweredPings + 1, kMaxWaitingFrames);
    m_pingAwaitingFrame = true;
    if (m_readingHeldBack) {
        // The answer must not wait until the frames that wait are handled.
        if (auto* pause = m_socket->findChild<WebSocketReadPause*>()) {
            pause->letOneReadThrough();
        }
    }
}

bool ApiServerWebSocketService::takeUnansweredPing()
{
    if (m_unansweredPings == 0) {
        return false;
    }
    --m_unansweredPings;
    return true;
}

void ApiServerWebSocketService::onMessage(const QString& text, quint64 generation)
{
    if (m_pingAwaitingFrame) {
        // Whatever arrives first after a ping shows the channel alive, ahead of the events that
        // wait: behind a burst, the pong itself may still be in the kernel for many seconds.
        m_pingAwaitingFrame = false;
        QMetaObject::invokeMethod(
            this, [this, generation]() { deliverPingAnswer(generation); }, Qt::QueuedConnection);
    }
    if (isPongFrame(text)) {
        // A pong that answers nothing costs only its parse: a server flooding them must not
        // keep the window busy.
        if (takeUnansweredPing()) {
            QMetaObject::invokeMethod(
                this, [this, generation]() { deliverPong(generation); }, Qt::QueuedConnection);
        }
        return;
    }
    if (m_tooLargeClosures > 0) {
        // An event within the limit: the run of channels closed for a message too large ends.
        // A pong does not: a server that answers the heartbeat on each new channel before
        // sending its message too large is still one run.
        m_log->logInfo(QStringLiteral("ApiServerWebSocketService: Messages within the size limit "
                                      "again; channels closed for a message too large: %1")
                           .arg(m_tooLargeClosures));
        m_tooLargeClosures = 0;
    }
    // One read of the socket can hold thousands of frames: they wait here and are read a few
    // per turn of the event loop, so the window paints and takes input in between.
    m_pendingFrames.enqueue(PendingFrame{text, generation});
    m_pendingBytes += heldBytes(text);
    holdBackReadingWhileFull();
    if (!m_frameTimer.isActive()) {
        m_frameTimer.start();
    }
}

void ApiServerWebSocketService::deliverPong(quint64 generation)
{
    if (generation == m_generation) {
        Q_EMIT pongReceived();
    }
}

void ApiServerWebSocketService::deliverPingAnswer(quint64 generation)
{
    if (generation == m_generation) {
        Q_EMIT pingAnswered();
    }
}

void ApiServerWebSocketService::holdBackReadingWhileFull()
{
    if (!m_readingHeldBack) {
        m_readingHeldBack =
            m_pendingFrames.size() > kMaxWaitingFrames || m_pendingBytes > kMaxWaitingBytes;
    } else {
        m_readingHeldBack =
            m_pendingFrames.size() > kMaxWaitingFrames / 2 || m_pendingBytes > kMaxWaitingBytes / 2;
    }
    if (!m_socket) {
        return;
    }
    if (auto* pause = m_socket->findChild<WebSocketReadPause*>()) {
        if (pause->isPaused() != m_readingHeldBack) {
            pause->setPaused(m_readingHeldBack);
        }
    }
}

void ApiServerWebSocketService::readNextFrame()
{
    QPointer<ApiServerWebSocketService> self(this);
    QElapsedTimer spent;
    spent.start();
    do {
        if (m_pendingFrames.isEmpty()) {
            m_frameTimer.stop();
            return;
        }
        const PendingFrame next = m_pendingFrames.dequeue();
        m_pendingBytes -= heldBytes(next.text);
        if (m_readingHeldBack) {
            holdBackReadingWhileFull();
        }
        if (m_pendingFrames.isEmpty()) {
            m_frameTimer.stop();
        }
        readFrame(next.text, next.generation);
        // What the frame's listeners did may have ended this service.
    } while (self && spent.nsecsElapsed() < kFrameReadingBudgetUs * 1000);
}

void ApiServerWebSocketService::readFrame(const QString& text, quint64 generation)
{
    if (generation != m_generation) {
        // Received before a sign-out: it belongs to the previous user.
        return;
    }
    try {
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            throw FormatException(("FormatException: " + parseError.errorString()).toStdString());
        }
        const QVariantMap frame = requireJsonMap(document.toVariant());
        if (frame.value(QStringLiteral("type")) == QStringLiteral("pong")) {
            if (takeUnansweredPing()) {
                Q_EMIT pongReceived();
            }
            return;
        }
        const WebSocketEventEntity event = WebSocketEventEntity::fromJson(frame);
        if (isDuplicateEvent(event)) {
            return;
        }
        Q_EMIT eventReceived(event);
    } catch (...) {
        m_log->logException(QStringLiteral("ApiServerWebSocketService: Error parsing message"),
                            std::current_exception(), currentStackTrace());
    }
}

void ApiServerWebSocketService::onError()
{
    if (m_socket) {
        m_state = WebSocketConnectionState::error(QStringLiteral("WebSocketChannelException: ") +
                                                  m_socket->errorString());
    }
}

void ApiServerWebSocketService::onDone()
{
    if (m_socket && m_socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData) {
        // The socket refused a frame or message over the limit and closed itself; the keeper
        // opens a new channel. A server that does it on every channel is logged once, not at
        // every reconnection.
        if (m_tooLargeClosures == 0) {
            m_log->logError(
                QStringLiteral("ApiServerWebSocketService: Message too large, channel closed"),
                std::make_exception_ptr(std::runtime_error(
                    ("WebSocketChannelException: " + m_socket->closeReason()).toStdString())));
        }
        ++m_tooLargeClosures;
    }
    const std::optional<QDateTime> last =
        m_state.isConnected() ? std::optional<QDateTime>(m_state.connectedAt) : std::nullopt;
    forgetSocket();
    m_state = WebSocketConnectionState::disconnected(last);
}

bool ApiServerWebSocketService::isDuplicateEvent(const WebSocketEventEntity& event)
{
    if (!event.eventId || event.eventId->isEmpty() ||
        event.eventId->size() > kMaxRememberedEventIdLength) {
        // A longer id would let the sender fill the memory: such an event is not remembered.
        return false;
    }
    const qint64 nowMs = m_clock->nowMs();
    while (!m_eventIds.isEmpty()) {
        const QString& oldest = m_eventIds.head();
        const auto arrival = m_eventArrivalMs.constFind(oldest);
        if (arrival != m_eventArrivalMs.constEnd() &&
            nowMs - arrival.value() <= kDuplicateWindowMs) {
            break;
        }
        m_eventArrivalMs.remove(oldest);
        m_eventIds.dequeue();
    }
    if (m_eventArrivalMs.contains(*event.eventId)) {
        return true;
    }
    m_eventArrivalMs.insert(*event.eventId, nowMs);
    m_eventIds.enqueue(*event.eventId);
    while (m_eventIds.size() > kRememberedEventIds) {
        m_eventArrivalMs.remove(m_eventIds.dequeue());
    }
    return false;
}

} // namespace orvanta
