/*
 * Shows a row of four icon buttons, one per peer, each opening the details of that peer's last
 * heartbeat. Everything goes through render(), which reads the four statuses, has the service turn
 * them into display information and gives each icon that information with a matching dialog
 * opener. It runs when a heartbeat provider changes, when the row is shown, and at a regular pace
 * from a coroutine while the row stays visible. The destructor stops that coroutine through a
 * shared stop object.
 */
#include "src/features/connectivity/presentation/widgets/connectivity_status_icons.h"

#include "platform/async/fire_and_forget.h"
#include "platform/widgets/material_icons.h"
#include "src/features/connectivity/presentation/services/connectivity_service.h"
#include "src/features/connectivity/presentation/state/heartbeat_slots.h"
#include "src/features/connectivity/presentation/widgets/connectivity_dialogs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QToolTip>

namespace orvanta {

ConnectivityStatusIcon::ConnectivityStatusIcon(QWidget* parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(kIconSizePx, kIconSizePx));
    setFixedSize(kIconSizePx + 12, kIconSizePx + 12);
    setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 16px; }"
                                 "QToolButton:hover { background: rgba(0, 0, 0, 14); }"
                                 "QToolButton:pressed { background: rgba(0, 0, 0, 26); }"));
    // Looks the opener up at each click, so one connection serves whatever setInfo stored last;
    // before the first setInfo a click does nothing.
    connect(this, &QToolButton::clicked, this, [this]() {
        if (m_openDialog) {
            m_openDialog();
        }
    });
}

// The opener is replaced even when the information is unchanged, because it carries the status: a
// newer heartbeat can look the same yet hold another time.
void ConnectivityStatusIcon::setInfo(const ConnectivityDisplayInfo& info,
                                     std::function<void()> openDialog)
{
    m_openDialog = std::move(openDialog);
    // The icon test lets the first call through even if its information equals the default one,
    // which would otherwise leave the button blank.
    if (info == m_info && !icon().isNull()) {
        return;
    }
    m_info = info;
    setIcon(MaterialIcons::icon(info.icon, kIconSizePx, info.color));
    setToolTip(info.tooltip());
    setAccessibleName(info.title);
}

bool ConnectivityStatusIcon::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // Above the icon: the bar sits at the bottom of the window.
        const QFontMetrics metrics(QToolTip::font());
        // Estimates the tip's height: with a subtitle and a line spacing of 16 px, 2 * 16 + 12 =
        // 44, so the tip is asked for 48 px above the button's top edge.
        const int lines = m_info.subtitle ? 2 : 1;
        const int tipHeightPx = lines * metrics.lineSpacing() + 12;
        QToolTip::showText(mapToGlobal(QPoint(0, -tipHeightPx - 4)), toolTip(), this);
        return true;
    }
    return QToolButton::event(event);
}

ConnectivityStatusIcons::ConnectivityStatusIcons(std::shared_ptr<ConnectivityService> service,
                                                 QWidget* parent,
                                                 std::shared_ptr<HeartbeatSlots> heartbeats)
    : QWidget(parent)
    , m_service(std::move(service))
    , m_heartbeats(heartbeats ? std::move(heartbeats) : heartbeatSlots())
{
    setObjectName(QStringLiteral("ConnectivityStatusIcons"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Indexed by peer, so the names must stay in the order of the enumeration's values.
    const char* names[] = {"ApiServerStatusIcon", "WebSocketStatusIcon", "AccessPointStatusIcon",
                           "GatewayStatusIcon"};
    for (int peer = ApiServer; peer <= Gateway; ++peer) {
        m_icons[peer] = new ConnectivityStatusIcon(this);
        m_icons[peer]->setObjectName(QString::fromLatin1(names[peer]));
        layout->addWidget(m_icons[peer]);
    }
    // Ignores the new value and renders the whole row; setInfo skips the repaint of icons whose
    // information did not change.
    const auto again = [this](const auto&) {
        render();
    };
    m_subscriptions[ApiServer] = StateSubscription(m_heartbeats->apiServerHeartbeatProvider, again);
    m_subscriptions[WebSocket] =
        StateSubscription(m_heartbeats->apiServerWebSocketHeartbeatProvider, again);
    m_subscriptions[AccessPoint] =
        StateSubscription(m_heartbeats->accessPointHeartbeatProvider, again);
    m_subscriptions[Gateway] = StateSubscription(m_heartbeats->gatewayHeartbeatProvider, again);
    render();
}

void ConnectivityStatusIcons::render()
{
    ++m_renderCount;
    const std::shared_ptr<ConnectivityService> service = m_service;
    QPointer<QWidget> self(this);
    // Captures the status by value, so a click opens the dialog on the same status the icon was
    // last rendered from. The generic parameters let one helper serve four unrelated status types.
    const auto opener = [self, service](auto status, auto makeDialog) {
        return [self, service, status, makeDialog]() {
            if (self) {
                openConnectivityDialog(makeDialog(self->window(), status, service));
            }
        };
    };
    const auto server = m_heartbeats->apiServerHeartbeatProvider->status();
    m_icons[ApiServer]->setInfo(
        service->getApiServerDisplayInfo(server),
        opener(server, [](QWidget* host, auto status, auto service) -> ConnectivityDialog* {
            return new ConnectivityApiServerDialogWidget(host, status, service);
        }));
    const auto webSocket = m_heartbeats->apiServerWebSocketHeartbeatProvider->status();
    m_icons[WebSocket]->setInfo(
        service->getApiServerWebSocketDisplayInfo(webSocket),
        opener(webSocket, [](QWidget* host, auto status, auto service) -> ConnectivityDialog* {
            return new ConnectivityApiServerWebSocketDialogWidget(host, status, service);
        }));
    const auto accessPoint = m_heartbeats->accessPointHeartbeatProvider->status();
    m_icons[AccessPoint]->setInfo(
        service->getAccessPointDisplayInfo(accessPoint),
        opener(accessPoint, [](QWidget* host, auto status, auto service) -> ConnectivityDialog* {
            return new ConnectivityAccessPointDialogWidget(host, status, service);
        }));
    const auto gateway = m_heartbeats->gatewayHeartbeatProvider->status();
    m_icons[Gateway]->setInfo(
        service->getGatewayDisplayInfo(gateway),
        opener(gateway, [](QWidget* host, auto status, auto service) -> ConnectivityDialog* {
            return new ConnectivityGatewayDialogWidget(host, status, service);
        }));
}

void ConnectivityStatusIcons::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    render();
    // Hiding and showing the row within one pause finds the earlier loop still running, and the
    // flag keeps a second one from starting beside it.
    if (!m_refreshing) {
        m_refreshing = true;
        fireAndForget(refreshWhileShown(this, m_loopStop, m_service));
    }
}

// Tells a sleeping loop to end without touching the row again.
ConnectivityStatusIcons::~ConnectivityStatusIcons()
{
    m_loopStop->stop();
}

// Takes its arguments by value, so the coroutine keeps the service and the stop object alive even
// when the row is destroyed during a pause.
QCoro::Task<>
ConnectivityStatusIcons::refreshWhileShown(QPointer<ConnectivityStatusIcons> self,
                                           std::shared_ptr<LoopStop> loopStop,
                                           std::shared_ptr<ConnectivityService> service)
{
    const std::shared_ptr<Clock> clock = service->clock();
    // The guarded pointer is cleared only in the base class destructors, after this class's own
    // has run, which is why the stop object is checked as well after each pause.
    while (self) {
        QCoro::Task<> pausing = clock->sleepMs(kRefreshMs, loopStop);
        co_await std::move(pausing);
        // A stopped row may be inside its destructor.
        if (loopStop->isStopped() || !self) {
            co_return;
        }
        if (!self->isVisible()) {
            // Started again the next time the row is shown.
            self->m_refreshing = false;
            co_return;
        }
        // Comes after the pause, since showEvent has already rendered once before starting the
        // loop.
        self->render();
    }
}

} // namespace orvanta
