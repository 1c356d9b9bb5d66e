#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace orvanta {

class AppScope;
class Clock;
class LoopStop;

// Keeps the WebSocket channel up for the life of the root view (it draws nothing): every
// checkIntervalMs (and once after the first frame) it connects when the server address changed
// or the channel is down; a heartbeat loop pings, waits for the pong, pauses heartbeatPauseMs
// and starts again.
class ApiServerWebSocketSyncManager : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCheckIntervalMs = 2000;
    static constexpr int kHeartbeatPauseMs = 5000;

    explicit ApiServerWebSocketSyncManager(QWidget* parent, AppScope* scope = nullptr,
                                           int checkIntervalMs = kCheckIntervalMs,
                                           int heartbeatPauseMs = kHeartbeatPauseMs,
                                           std::shared_ptr<Clock> clock = nullptr);
    ~ApiServerWebSocketSyncManager() override;

    QSize sizeHint() const override { return QSize(0, 0); }

    // One connection check (the timer's tick).
    void checkAndReconnectWebSocketOnServerChange();

private:
    void startHeartbeatLoop();

    AppScope* m_scope = nullptr;
    std::shared_ptr<Clock> m_clock;
    QTimer m_checkTimer;
    int m_heartbeatPauseMs = kHeartbeatPauseMs;
    std::optional<QString> m_lastServerIp;
    // Stopped on destruction; it also ends the heartbeat loop's pause.
    std::shared_ptr<LoopStop> m_loopStop;
};

} // namespace orvanta
