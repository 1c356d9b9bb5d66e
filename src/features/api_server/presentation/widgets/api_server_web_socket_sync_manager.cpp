/*
 * Keeps the WebSocket channel connected and its heartbeat running through two independent loops. A
 * timer compares the configured server address with the last one seen and asks the service to
 * connect when needed. A coroutine repeats the heartbeat until the shared LoopStop is stopped by
 * the destructor.
 */
#include "src/features/api_server/presentation/widgets/api_server_web_socket_sync_manager.h"

#include "platform/async/fire_and_forget.h"
#include "platform/state/app_scope.h"
#include "platform/time/clock.h"
#include "platform/time/loop_stop.h"
#include "src/core/di/service_locator.h"
#include "src/features/api_server/application/api_server_web_socket_check_heartbeat_service.h"
#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "src/features/api_server/data/config/api_server_config.h"

namespace orvanta {

namespace {
// A free function that owns its stop flag and clock and sees the widget only through a QPointer,
// so it can wake up after the widget is destroyed. The pause also follows a failed run, which
// keeps failures from looping without a break. Runs do not overlap: one of 1000 ms and a pause of
// 5000 ms give a start every 6 seconds.
QCoro::Task<> heartbeatLoop(QPointer<ApiServerWebSocketSyncManager> owner,
                            std::shared_ptr<LoopStop> loopStop, std::shared_ptr<Clock> clock,
                            AppScope* scope, int pauseMs)
{
    while (!loopStop->isStopped() && owner) {
        try {
            const auto heartbeat = sl().get<ApiServerWebSocketCheckHeartbeatService>();
            co_await heartbeat->execute(*scope, loopStop);
        } catch (...) {
            // A run's failure only leaves the heartbeat status as it was.
        }
        // The widget may have been destroyed during the heartbeat, so the conditions are tested
        // again before the pause.
        if (loopStop->isStopped() || !owner) {
            co_return;
        }
        QCoro::Task<> pausing = clock->sleepMs(pauseMs, loopStop);
        co_await std::move(pausing);
    }
}
} // namespace

ApiServerWebSocketSyncManager::ApiServerWebSocketSyncManager(QWidget* parent, AppScope* scope,
                                                             int checkIntervalMs,
                                                             int heartbeatPauseMs,
                                                             std::shared_ptr<Clock> clock)
    : QWidget(parent)
    , m_scope(scope ? scope : &AppScope::instance())
    , m_clock(clock ? std::move(clock) : Clock::system())
    , m_heartbeatPauseMs(heartbeatPauseMs)
    , m_loopStop(std::make_shared<LoopStop>())
{
    setObjectName(QStringLiteral("ApiServerWebSocketSyncManager"));
    setFixedSize(0, 0);
    connect(&m_checkTimer, &QTimer::timeout, this,
            &ApiServerWebSocketSyncManager::checkAndReconnectWebSocketOnServerChange);
    m_checkTimer.start(checkIntervalMs);
    // The timer first fires after a full interval; this queued call makes the first check as soon
    // as the event loop runs.
    QTimer::singleShot(0, this,
                       &ApiServerWebSocketSyncManager::checkAndReconnectWebSocketOnServerChange);
    startHeartbeatLoop();
}

ApiServerWebSocketSyncManager::~ApiServerWebSocketSyncManager()
{
    m_loopStop->stop();
}

void ApiServerWebSocketSyncManager::checkAndReconnectWebSocketOnServerChange()
{
    const auto config = sl().get<ApiServerConfig>();
    const auto service = sl().get<ApiServerWebSocketService>();
    const std::optional<QString> serverIp = config->serverIp();
    const WebSocketConnectionState& state = service->connectionState();
    if (serverIp != m_lastServerIp) {
        // Recorded before connecting, so the next tick no longer sees a change. An address that is
        // cleared counts as a change too, while a start without one does not, as both values are
        // empty.
        m_lastServerIp = serverIp;
        fireAndForget(service->connect());
    } else if (serverIp && !state.isConnected() && !state.isConnecting()) {
        fireAndForget(service->connect());
    }
}

void ApiServerWebSocketSyncManager::startHeartbeatLoop()
{
    fireAndForget(heartbeatLoop(this, m_loopStop, m_clock, m_scope, m_heartbeatPauseMs));
}

} // namespace orvanta
