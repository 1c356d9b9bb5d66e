#pragma once

#include "platform/state/state_notifier.h"
#include "platform/time/loop_stop.h"
#include "src/features/connectivity/presentation/services/connectivity_display_info.h"

#include <QCoroTask>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace orvanta {

class ConnectivityService;
struct HeartbeatSlots;

// One peer's icon in the status row: the info's icon in its colour, its tooltip above it, and
// a click that opens the peer's dialog with the status of this rendering.
class ConnectivityStatusIcon : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kIconSizePx = 20;

    explicit ConnectivityStatusIcon(QWidget* parent);

    void setInfo(const ConnectivityDisplayInfo& info, std::function<void()> openDialog);
    const ConnectivityDisplayInfo& info() const { return m_info; }

protected:
    bool event(QEvent* event) override;

private:
    ConnectivityDisplayInfo m_info;
    std::function<void()> m_openDialog;
};

// The row of four status icons at the start of the home page's bottom bar: the practice
// server, the WebSocket, the Wi-Fi access point and the camera gateway, left to right. Drawn
// again whenever a heartbeat slot changes and every 5 s while shown, so an icon turns orange at
// most about 5 s after its heartbeat became 15 s old.
class ConnectivityStatusIcons : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kRefreshMs = 5000;

    enum Peer { ApiServer, WebSocket, AccessPoint, Gateway };

    ConnectivityStatusIcons(std::shared_ptr<ConnectivityService> service, QWidget* parent,
                            std::shared_ptr<HeartbeatSlots> heartbeats = {});
    ~ConnectivityStatusIcons() override;

    ConnectivityStatusIcon* icon(Peer peer) const { return m_icons[peer]; }
    int renderCount() const { return m_renderCount; }
    // Draws the row again from the slots as they are now.
    void render();

protected:
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<> refreshWhileShown(QPointer<ConnectivityStatusIcons> self,
                                           std::shared_ptr<LoopStop> loopStop,
                                           std::shared_ptr<ConnectivityService> service);

    std::shared_ptr<ConnectivityService> m_service;
    std::shared_ptr<HeartbeatSlots> m_heartbeats;
    std::array<ConnectivityStatusIcon*, 4> m_icons{};
    std::array<StateSubscription, 4> m_subscriptions;
    bool m_refreshing = false;
    int m_renderCount = 0;
    std::shared_ptr<LoopStop> m_loopStop = std::make_shared<LoopStop>();
};

} // namespace orvanta
